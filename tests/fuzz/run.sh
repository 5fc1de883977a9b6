#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over a corpus of its own, seeded
# from the committed seeds (and, for the package target, from packages made
# of them and from the demo package). A crash is left as a file in the
# corpus folder's crashes/.
#   run.sh TARGET_BINARY SEED_KIND SECONDS WORK_DIR
set -euo pipefail
binary=$1 kind=$2 seconds=$3 work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
corpus=$work/corpus-$kind
crashes=$work/crashes-$kind
mkdir -p "$corpus" "$crashes"
if [ "$kind" = package ]; then
  python3 - "$root/tests/fuzz/seeds/settings" "$corpus" <<'PY'
import os, sys, zipfile, io
seeds, out = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(seeds)):
    data = open(os.path.join(seeds, name), 'rb').read()
    for method in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, 'w', method) as z:
            z.writestr('config/cg.txt', data)
            z.writestr('config/main1.png', b'\x89PNG\r\n\x1a\n' + b'\0' * 16)
        open(os.path.join(out, '%s-%d.zip' % (name, method)), 'wb').write(buf.getvalue())
PY
  # The demo package as operators' tools make it, and the same archive with
  # its pictures cut to their headers, small enough to mutate quickly.
  if [ ! -f "$corpus/demo.zip" ]; then
    python3 "$root/scripts/make_demo_package.py" "$corpus/demo.zip.tmp" >/dev/null
    mv "$corpus/demo.zip.tmp" "$corpus/demo.zip"
  fi
  python3 - "$corpus/demo.zip" "$corpus/demo-small.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as out:
    for info in src.infolist():
        data = src.read(info)
        out.writestr(info, data[:33] if info.filename.endswith('.png') else data)
PY
else
  cp -f "$root/tests/fuzz/seeds/$kind"/* "$corpus"/
fi
exec "$binary" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/" -print_final_stats=1

#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over a corpus of its own, seeded
# from the committed seeds (and, for the package target, from packages made
# of them). A crash is left as a file in the corpus folder's crashes/.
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
else
  cp -f "$root/tests/fuzz/seeds/$kind"/* "$corpus"/
fi
exec "$binary" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/" -print_final_stats=1

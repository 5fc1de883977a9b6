#!/usr/bin/env bash
# The signature check in a Wine whose bcrypt finds no usable GnuTLS:
#   without_gnutls.sh EMULATOR WIN_TESTS WORKDIR
# Wine loads libgnutls.so.30 by that name; a library of that name without
# GnuTLS's functions, found first through LD_LIBRARY_PATH, is a Wine
# installed without GnuTLS. The host's Wine only: the 32-bit lane's Wine
# runs inside its own tree (exits 77, skipped).
set -euo pipefail
emulator=$1 tests=$2 work=$3
case $(basename "$emulator") in
  wine-run) ;;
  *) echo "skipped: the host's Wine only"; exit 77 ;;
esac
mkdir -p "$work"
echo 'int gc_not_gnutls;' > "$work/empty.c"
cc -shared -fPIC -Wl,-soname,libgnutls.so.30 -o "$work/libgnutls.so.30" "$work/empty.c"
LD_LIBRARY_PATH=$work${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} GC_WITHOUT_GNUTLS=1 \
  "$emulator" "$tests" --gtest_filter=Crypto.WithoutGnuTlsNothingVerifies

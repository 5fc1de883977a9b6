# Sourced: a Wine prefix whose display has another DPI, made from a ready
# prefix of the same Wine in seconds instead of a fresh wineboot: the
# system folders (hundreds of MB that nothing writes to) are hard links to
# the base prefix's, everything else a copy of its own. The caller then sets
# the DPI in the new prefix's registry.
#   dpi_prefix_copy BASE NEW
dpi_prefix_copy() {
  local base=$1 new=$2 shared=()
  for d in drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs; do
    [ -d "$base/$d" ] && shared+=("$d")
  done
  rm -rf "$new"
  mkdir -p "$new"
  tar -C "$base" "${shared[@]/#/--exclude=./}" --exclude=./.gameclient-lock -cf - . | tar -C "$new" -xf -
  for d in "${shared[@]}"; do cp -al "$base/$d" "$new/$d"; done
}

# The display's dots per inch, as Wine reads them at every program's start.
dpi_registry_command() {
  echo "wine reg add \"HKCU\\Control Panel\\Desktop\" /v LogPixels /t REG_DWORD /d $1 /f"
}

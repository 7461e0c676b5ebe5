# Sourced by the benchmark scripts: an install of the shell in a fresh folder
# ($root, removed at the end), its data from the source tree and the shell from
# BUILD_DIR, headless, inside a boot cycle.
build=$(cd "${1:-build}" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/NELVO/DATA/TEMP"
cp -r "$(dirname "${BASH_SOURCE[0]}")/../data/." "$root/NELVO/"
cp "$build/nelvo110" "$root/NELVO/NELVO110.EXE"
printf '1\r\n' > "$root/NELVO/DATA/TEMP/RUNSTAT.TMP"
export NELVO110='C:\NELVO' NELVO_DRIVE_C=$root NELVO_VIDEO=headless

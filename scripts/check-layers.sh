#!/usr/bin/env bash
# Checks the layer order of src/ (drawn in the README's layout section), bottom first:
#
#   async < network < platform < style < widgets < projects < video < updates < settings < browser < app
#
# Fails when
#  - a file includes ("folder/...") from a folder above its own,
#  - a file outside a views/ folder includes a file inside one (core files never reach into views;
#    the executable's app/main.cpp, which builds the windows, is the one exception),
#  - src/ holds a folder that is not in the order,
#  - a CMake file of the build gathers sources with file(GLOB).
# Usage: scripts/check-layers.sh [repository root]
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers=(async network platform style widgets projects video updates settings browser app)

declare -A rank
for i in "${!layers[@]}"; do
    rank[${layers[$i]}]=$i
done

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

for dir in "$root"/src/*/; do
    name=$(basename "$dir")
    [[ -n ${rank[$name]+set} ]] || fail "src/$name: folder is not in the layer order (scripts/check-layers.sh, README)"
done

while IFS= read -r file; do
    rel=${file#"$root"/src/}
    from=${rel%%/*}
    [[ -n ${rank[$from]+set} ]] || continue
    while IFS= read -r line; do
        number=${line%%:*}
        [[ $line =~ \"([^\"]+)\" ]] || continue
        target=${BASH_REMATCH[1]}
        [[ $target == */* ]] || continue
        to=${target%%/*}
        [[ -n ${rank[$to]+set} ]] || continue
        if ((rank[$to] > rank[$from])); then
            fail "src/$rel:$number: includes $target, from $to above $from"
        fi
        if [[ $target == */views/* && $rel != */views/* && $rel != app/main.cpp ]]; then
            fail "src/$rel:$number: includes $target, a view, from a file outside views/"
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file" || true)
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

while IFS= read -r cmake; do
    if grep -nE '^[^#]*file[[:space:]]*\([[:space:]]*GLOB' "$cmake" >/dev/null; then
        fail "${cmake#"$root"/}: gathers files with file(GLOB); list them"
    fi
done < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o -type f \
              \( -name CMakeLists.txt -o -name '*.cmake' \) -print)

if ((failures > 0)); then
    echo "$failures layer rule(s) broken" >&2
    exit 1
fi
echo "layers: ${layers[*]} — no include goes up"

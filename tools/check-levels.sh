#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a level it may not use, includes Qt where
# its level has no window system, or includes anything of the tests. The levels and what each
# may use are in src/README.md; the tables below are the same map in a form this script reads.
# tests/, bench/ and fuzz/ are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

# Where each file belongs: "pattern level [note]", the first match wins. Patterns are shell
# patterns on the path from the top of the tree (* also matches "/").
PLACES=(
    "src/pictures/jpeg2000_reader_main.cpp  pictures  (the JPEG 2000 reader program: the pictures level alone)"
    "src/pictures/*                 pictures"
    "src/state/types.h              types"
    "src/window/*_internal.h        window-inside"
    "src/window/*                   window"
    "src/state/*                    state"
    "src/engine/engine.*            engine"
    "src/engine/*                   kernels"
    "src/limited/*                  engine"
    "src/dominant/*                 engine"
    "src/palettes/*                 engine"
    "src/dispatch/*                 engine"
    "src/convert/*                  convert"
    "src/app/*                      app"
    "tests/*                        tests        (no level of src/ includes them)"
)

# What each level may include: levels, or single headers (a path under src/). "qt": whether
# the level may include Qt. "window-inside" is the window layer's own model of its objects,
# for the layer itself (and the test driver) only. The state uses the pictures for the
# memory pages of its planes (pictures/memory_pages.h). "convert" is mosswick-convert, the
# one-shot converter: the engine level and below, no window.
LEVELS=(
    # level         qt   may include
    "pictures       no   pictures"
    "types          no   types"
    "window         yes  pictures window window-inside"
    "window-inside  yes  pictures window window-inside"
    "state          no   pictures types state"
    "kernels        no   pictures types kernels"
    "engine         no   pictures types state kernels engine"
    "convert        no   pictures types state kernels engine"
    "app            yes  pictures window types state kernels engine app"
)

# Includes that break the levels today, each to be removed from this list once its file
# keeps to its level: "file header".
ALLOWED_FOR_NOW=(
)

# The tables split once into words.
place_patterns=() place_levels=()
for entry in "${PLACES[@]}"; do
    read -r -a words <<<"$entry"
    place_patterns+=("${words[0]}")
    place_levels+=("${words[1]}")
done
declare -A level_qt=() level_may=()
for entry in "${LEVELS[@]}"; do
    read -r -a words <<<"$entry"
    level_qt[${words[0]}]=${words[1]}
    level_may[${words[0]}]="${words[*]:2}"
done
declare -A allowance_used=()
for entry in "${ALLOWED_FOR_NOW[@]}"; do
    read -r -a words <<<"$entry"
    allowance_used["${words[0]} ${words[1]}"]=no
done

place_of() {  # path -> $place (empty when no pattern matches)
    local i
    place=
    for i in "${!place_patterns[@]}"; do
        # shellcheck disable=SC2053
        if [[ $1 == ${place_patterns[i]} ]]; then
            place=${place_levels[i]}
            return
        fi
    done
}

failures=0
files=0
includes=0
tolerated=0

fail() {
    echo "$*" >&2
    failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
    files=$((files + 1))
    place_of "$file"
    level=$place
    if [[ -z $level ]]; then
        fail "$file: not in any level (add its folder to PLACES in tools/check-levels.sh)"
        continue
    fi
    if [[ -z ${level_may[$level]+set} ]]; then
        fail "$file: level $level has no entry in LEVELS"
        continue
    fi
    qt=${level_qt[$level]}
    read -r -a may <<<"${level_may[$level]}"
    folder=${file%/*}

    line_number=0
    while IFS= read -r line; do
        line_number=$((line_number + 1))
        [[ $line == *include* ]] || continue
        if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)\> ]]; then
            if [[ $qt != yes ]]; then
                fail "$file:$line_number: level $level has no window system, but includes <${BASH_REMATCH[1]}>"
            fi
            continue
        fi
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
        header=${BASH_REMATCH[1]}
        includes=$((includes + 1))
        # Headers are named from src/, from the including file's folder, or (tests) from tests/.
        if [[ -f src/$header ]]; then
            target=src/$header
        elif [[ -f $folder/$header ]]; then
            target=$folder/$header
        elif [[ -f tests/$header ]]; then
            target=tests/$header
        else
            fail "$file:$line_number: includes \"$header\", which is not under src/ or tests/"
            continue
        fi
        place_of "$target"
        ok=no
        for allowed in "${may[@]}"; do
            if [[ $allowed == "$place" || src/$allowed == "$target" ]]; then
                ok=yes
                break
            fi
        done
        [[ $ok == yes ]] && continue
        if [[ -n ${allowance_used["$file $header"]+set} ]]; then
            tolerated=$((tolerated + 1))
            allowance_used["$file $header"]=yes
            continue
        fi
        fail "$file:$line_number: level $level includes \"$header\" of level ${place:-unknown}" \
            "(it may include: ${may[*]})"
    done <"$file"
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 | sort -z)

# An allowance whose include is gone is removed from the list, so that it cannot come back.
for allowance in "${!allowance_used[@]}"; do
    if [[ ${allowance_used[$allowance]} == no ]]; then
        fail "tools/check-levels.sh: \"$allowance\" is allowed for now but no longer happens; remove it"
    fi
done

if ((failures > 0)); then
    echo "check-levels: $failures problem(s) in $files files" >&2
    exit 1
fi
echo "check-levels: $files files keep to their levels ($includes includes, $tolerated of them allowed for now)"

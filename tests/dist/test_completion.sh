#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of each console program offers every option its --help lists, the
# document names (and directories) after an option that takes a document, and nothing after
# an option that takes a number.
# Usage: test_completion.sh COMPLETIONDIR PROGRAM...
set -u
. "$(dirname "$0")/help_options.sh"
dir=$1
shift
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# complete_words NAME WORD...: what the completion of NAME offers for the last WORD.
complete_words() {
    local name=$1
    shift
    COMP_WORDS=("$name" "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "$name" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
mkdir "$files/sub"
touch "$files/one.KRVN" "$files/two.krvn" "$files/notes.txt"

for program in "$@"; do
    name=$(basename "$program")
    script=$dir/$name
    # shellcheck source=/dev/null
    if ! source "$script"; then
        fail "$script cannot be read by bash"
        continue
    fi
    function=$(complete -p "$name" 2>/dev/null | sed -nE 's/.*-F ([^ ]+) .*/\1/p')
    if [ -z "$function" ]; then
        fail "$script does not register a completion for $name"
        continue
    fi
    options=$(help_options "$program")
    offered=$(complete_words "$name" -)
    for option in $options; do
        [[ $'\n'$offered$'\n' == *$'\n'"$option"$'\n'* ]] || fail "$name: $option is not offered"
    done
    for word in $offered; do
        [[ $'\n'$options$'\n' == *$'\n'"$word"$'\n'* ]] ||
            fail "$name: $word is offered but not in --help"
    done
    # After a flag, which takes no value, every option is offered again.
    after=$(complete_words "$name" --help "")
    [ "$after" = "$offered" ] || fail "$name: after a flag, not every option is offered"
done

# The console front end: document names after --doc, any file after an export, no options
# where a number belongs.
if [ -f "$dir/korvane-cli" ]; then
    source "$dir/korvane-cli"
    function=_korvane_cli
    cd "$files" || exit 1
    got=$(complete_words korvane-cli --doc "" | tr '\n' ' ')
    [ "$got" = "one.KRVN sub two.krvn " ] || fail "korvane-cli --doc offers '$got'"
    got=$(complete_words korvane-cli --export-text "" | tr '\n' ' ')
    [ "$got" = "notes.txt one.KRVN sub two.krvn " ] ||
        fail "korvane-cli --export-text offers '$got'"
    got=$(complete_words korvane-cli --captures "")
    [ -z "$got" ] || fail "korvane-cli --captures offers '$got'"
    got=$(complete_words korvane-cli --export-t | tr '\n' ' ')
    [ "$got" = "--export-testbench --export-text " ] || fail "korvane-cli --export-t offers '$got'"
fi
exit $failed

#!/bin/sh
# Every bad argument ends a tool with exit status 2, one line on stderr naming the argument, and
# nothing on stdout (no partial table).
# usage: check_bad_arguments.sh TOOL 'ARGS|BAD' ...   (BAD: the text the message must quote)
set -u
tool=$1
shift
failures=0
for case in "$@"; do
    args=${case%|*}
    bad=${case##*|}
    # shellcheck disable=SC2086
    "$tool" $args >/tmp/bad_args_out.$$ 2>/tmp/bad_args_err.$$
    status=$?
    lines=$(wc -l </tmp/bad_args_err.$$)
    if [ "$status" -ne 2 ] || [ "$lines" -ne 1 ] || [ -s /tmp/bad_args_out.$$ ] ||
        ! grep -qF "'$bad'" /tmp/bad_args_err.$$; then
        echo "FAIL: $tool $args: exit $status, stderr: $(cat /tmp/bad_args_err.$$)"
        failures=$((failures + 1))
    else
        echo "ok: $args -> $(cat /tmp/bad_args_err.$$)"
    fi
done
rm -f /tmp/bad_args_out.$$ /tmp/bad_args_err.$$
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Makes fresh fixtures and runs the mutation tool over them: run-signature-mutation.sh <tool>
# <cases> [seed]. The suite runs a fixed number of cases; run it by hand with more.
set -uo pipefail
tool=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d /tmp/veskar-mutation.XXXXXX)
cleanup() { GNUPGHOME=$dir/gnupg gpgconf --kill gpg-agent 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
"$here/make-signature-fixtures.sh" "$dir" >/dev/null 2>&1 || { echo "fixtures failed"; exit 1; }
"$tool" "$dir" "$@"

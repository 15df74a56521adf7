#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the three whole-program benchmarks on one or more koravel executables,
# side by side. --quick: fewer runs and a 10 s idle window, for a first look.
# Other options, written --name=value (--nice=-10, --display=:5), go to every script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
quick=0
bins=()
opts=()
for a in "$@"; do
  if [[ $a == --quick ]]; then
    quick=1
  elif [[ $a == --* ]]; then
    opts+=("$a")
  else
    bins+=("$a")
  fi
done
if ((${#bins[@]} == 0)); then
  echo "usage: $0 [--quick] KORAVEL [KORAVEL ...]" >&2
  exit 2
fi
if ((quick)); then
  /usr/bin/python3 "$here/startup.py" --runs 3 "${opts[@]}" "${bins[@]}"
  /usr/bin/python3 "$here/idle.py" --duration 10 --settle 3 "${opts[@]}" "${bins[@]}"
  /usr/bin/python3 "$here/alarm_latency.py" --sizes 0,100000 --runs 5 "${opts[@]}" "${bins[@]}"
else
  /usr/bin/python3 "$here/startup.py" "${opts[@]}" "${bins[@]}"
  /usr/bin/python3 "$here/idle.py" "${opts[@]}" "${bins[@]}"
  /usr/bin/python3 "$here/alarm_latency.py" --sizes 0,100000 "${opts[@]}" "${bins[@]}"
fi

#!/usr/bin/env bash
# The one install step of the project's scripts: installs, with apt-get,
# those of the Debian packages named as arguments that are missing.
#
#   scripts/install_packages.sh PACKAGE...
#
# Everything it prints goes to standard error, and it never reads standard
# input, so it can run in front of the engine on a GUI's pipe.
set -euo pipefail
exec 1>&2 </dev/null

needed=()
for pkg in "$@"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || needed+=("$pkg")
done
[ ${#needed[@]} -eq 0 ] && exit 0

echo "installing ${needed[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${needed[@]}"

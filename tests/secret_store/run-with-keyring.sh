#!/usr/bin/env bash
# Runs a test program against a Secret Service of its own, so that the
# tests never touch the keyring of whoever runs them:
#   keyring  a private session bus (dbus-run-session) with a
#            gnome-keyring-daemon whose login keyring is created and
#            unlocked with a random password, under a temporary HOME;
#   no-bus   no session bus at all, under a temporary HOME.
# SONDREL_TEST_HOME names that HOME, so a test can look at what was left in it.
# Usage: run-with-keyring.sh keyring|no-bus PROGRAM [ARGS...]
set -euo pipefail
mode=$1
shift
home=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$home" "$runtime"' EXIT
chmod 700 "$runtime"
export HOME="$home" XDG_RUNTIME_DIR="$runtime" XDG_DATA_HOME="$home/.local/share" \
  XDG_CONFIG_HOME="$home/.config" SONDREL_TEST_HOME="$home"
unset DISPLAY WAYLAND_DISPLAY

status=0
if [ "$mode" = no-bus ]; then
  env -u DBUS_SESSION_BUS_ADDRESS "$@" || status=$?
else
  password=$(head -c 18 /dev/urandom | base64)
  dbus-run-session -- bash -c '
    printf "%s" "$1" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    shift
    exec "$@"' keyring "$password" "$@" || status=$?
fi
exit $status

# The machine's own init (scripts/test-machine/init, uploaded just before
# this) runs each call's command.
chmod 755 "$1/sbin/meadowbrookgate-init"

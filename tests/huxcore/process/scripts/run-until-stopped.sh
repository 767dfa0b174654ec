# Runs until it is stopped. With "ignore-term" it ignores SIGTERM, so only a
# kill ends it.
if [ "$1" = ignore-term ]; then
    trap '' TERM
fi
echo running
while :; do
    sleep 0.05
done

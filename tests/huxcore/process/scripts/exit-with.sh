# Ends with the exit code given as the first argument, or by the signal
# named after "signal".
if [ "$1" = signal ]; then
    kill -"$2" $$
fi
exit "$1"

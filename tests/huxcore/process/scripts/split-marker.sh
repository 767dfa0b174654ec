# The ready marker in two writes with a pause between them, inside a longer
# line; a line on standard error; a last line without a line break.
printf 'starting\r\n'
echo 'on stderr' >&2
printf 'server TELVORA_SERVER'
sleep 0.3
printf '_IS_READY on port 3456\n'
printf 'tail without newline'

#!/bin/sh
cd -- "$(dirname -- "$0")" || exit 1
retry=
while :; do
[ -z "$retry" ] || sleep 1; retry=1
break
done
printf '%s' '请按回车键继续. . .'
read -r _ || :

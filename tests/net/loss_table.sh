#!/usr/bin/env bash
# Runs net_lossrun in a network namespace of its own, with packet loss added
# by a packet-filter table in that namespace (on the session's port, each
# way), so that the machine's own tables and interfaces are never touched.
#
#   loss_table.sh NET_LOSSRUN              the table: 0, 10, 25, 50 % from the start and
#                                          90 % on running sessions, 31 guests
#   loss_table.sh --ci NET_LOSSRUN         25 % from the start, 8 guests; fails unless every
#                                          guest joins, stays and agrees with the host
#   loss_table.sh --survival NET_LOSSRUN   50 % for 5 minutes, then 90 % for 60 s, 31 guests
#
# Exits 77 (skipped) when not run as root or when ip or nft is missing.
set -euo pipefail

mode=table
case "${1:-}" in
  --ci | --survival) mode=${1#--}; shift ;;
esac
prog=${1:?usage: loss_table.sh [--ci|--survival] NET_LOSSRUN}

if [ "$(id -u)" -ne 0 ]; then echo "skipped: packet loss needs root (network namespaces)"; exit 77; fi
for tool in ip nft; do
  if ! command -v "$tool" >/dev/null; then echo "skipped: $tool is not installed"; exit 77; fi
done

ns="tarnexloss-$$-$RANDOM"
cleanup() { ip netns del "$ns" 2>/dev/null || true; }
trap cleanup EXIT INT TERM
ip netns add "$ns"
ip -n "$ns" link set lo up

port=28460
in_ns() { ip netns exec "$ns" "$@"; }
in_ns nft add table inet tarnex_loss
in_ns nft add chain inet tarnex_loss input '{ type filter hook input priority 0; policy accept; }'

# Drops percent $1 of the session's datagrams each way (checked once, on input).
loss_cmd() {
  echo "nft add rule inet tarnex_loss input udp dport $port numgen random mod 100 '<' $1 drop &&" \
       "nft add rule inet tarnex_loss input udp sport $port numgen random mod 100 '<' $1 drop"
}
clear_cmd="nft flush chain inet tarnex_loss input"

run() {  # loss guests [options...]
  local loss=$1 guests=$2; shift 2
  in_ns nft flush chain inet tarnex_loss input
  local cmd=""
  [ "$loss" -gt 0 ] && cmd=$(loss_cmd "$loss")
  in_ns "$prog" --guests "$guests" --port "$port" --label "$loss%" \
    --loss-cmd "$cmd" --clear-cmd "$clear_cmd" "$@"
}

case $mode in
  ci)
    run 25 8 --join-window 10 --seconds 15 --require-all ;;
  table)
    for loss in 0 10 25 50; do run "$loss" 31 --seconds 20; done
    run 90 31 --running --seconds 60 --recover 15 ;;
  survival)
    run 50 31 --seconds 300
    run 90 31 --running --seconds 60 --recover 15 ;;
esac

#!/usr/bin/env bash
# Every --name the damage campaign's help text mentions is an option it
# takes (one its usage line lists): a reader who copies one from the text
# is not refused.
# usage: campaign_help_test.sh <damage_campaign.py>
set -uo pipefail
campaign=$1
help=$(python3 "$campaign" --help) || { echo "FAILED: --help: $help"; exit 1; }
# The usage lines come first, up to the first blank line.
usage=$(awk '/^$/ {exit} {print}' <<<"$help")
taken=$(grep -oE -- '--[a-z][a-z-]*' <<<"$usage" | sort -u)
[ -n "$taken" ] || { echo "FAILED: no options in the usage lines: $usage"; exit 1; }
for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  [ "$option" = --help ] && continue
  grep -qx -- "$option" <<<"$taken" || { echo "FAILED: the help names $option, which the campaign does not take"; exit 1; }
done
echo "the help names only the campaign's options"

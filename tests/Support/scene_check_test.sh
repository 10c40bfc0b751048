#!/usr/bin/env bash
# The scene-check runner against a faulty probe instead of the player: the
# probe prints what a finished scene prints, then (as a sanitizer would) a
# report, and exits with the status given. A check expecting the probe's
# own failure ("the player exited with status 1") must still fail when a
# sanitizer reported, and so must a check whose player exited 0; the same
# probe without a report is judged as before.
#   scene_check_test.sh SCENE_CHECK_SH SCRATCH
set -u
runner=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
probe="$scratch/probe"
cat >"$probe" <<'EOF'
#!/bin/sh
echo "scene check started: Probe"
echo "scene checks Probe: 1 passed, 0 failed, 0 expected logs"
[ -z "$PROBE_REPORT" ] || printf '%s\n' "$PROBE_REPORT"
echo "log: 0 errors, 0 exceptions"
exit "$PROBE_STATUS"
EOF
chmod +x "$probe"

asan="==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x55d0 bp 0x7ffc sp 0x7ffc"
leak="==4242==ERROR: LeakSanitizer: detected memory leaks"
ubsan="Runtime/Misc/Probe.cpp:12:5: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'"
expect="the player exited with status 1"
failures=0 cases=0
# case STATUS REPORT MUST(pass|fail) [EXPECT]
case_() {
  local status=$1 report=$2 must=$3 expected=${4:-} args=() out result
  args=(--player "$probe" --data "$scratch" --frames 1 --scratch "$scratch/run" --name Probe)
  [ -z "$expected" ] || args+=(--expect-failure "$expected")
  result=pass
  out=$(PROBE_STATUS=$status PROBE_REPORT=$report "$runner" "${args[@]}" 2>&1) || result=fail
  cases=$((cases + 1))
  if [ "$result" != "$must" ]; then
    echo "probe exiting $status${report:+ with \"${report:0:40}...\"}${expected:+, expecting \"$expected\"}: the runner gave $result, it must $must:"
    printf '%s\n' "$out" | sed 's/^/  /'
    failures=$((failures + 1))
  elif [ -n "$report" ] && ! grep -q "a sanitizer reported" <<<"$out"; then
    echo "probe exiting $status with a sanitizer report: the runner failed it without naming the report:"
    printf '%s\n' "$out" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
}
case_ 1 "" pass "$expect"
case_ 1 "$asan" fail "$expect"
case_ 1 "$leak" fail "$expect"
case_ 1 "$ubsan" fail "$expect"
case_ 0 "" pass
case_ 0 "$ubsan" fail
if [ $failures -gt 0 ]; then
  echo "scene_check.sh judged $failures of $cases probes wrongly"
  exit 1
fi
echo "scene_check.sh judged all $cases probes rightly"

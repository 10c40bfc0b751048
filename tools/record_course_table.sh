#!/bin/sh
# The whole table of the reset's and a race's course through both stored
# files (tests/Game/RecordCourses/CourseTable.cs): each file taking its
# saves, failing once, failing until the quit, kept as another program's,
# unreadable, or the service refusing, by a kill after each step or the
# window closed as the box shows, with a fast and a slow writer. Arguments
# go to the table (--only TEXT, --list). Needs Mono's mcs and mono.
#
#   tools/record_course_table.sh [--only TEXT] [--list]
set -e
case ${1:-} in
  -h|--help) echo "usage: tools/record_course_table.sh [--only TEXT] [--list]"; sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mcs -nologo -target:exe -warnaserror+ "-out:$out/CourseTable.exe" \
    "$here/Managed/Game/RecordCourses.cs" "$here/tests/Game/RecordCourses/CourseTable.cs"
mono "$out/CourseTable.exe" "$@"

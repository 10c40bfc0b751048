# Sourced by the input tests: makes a data folder of the showcase level with a
# logging script added to it (InputScript/InputLogger.cs, which writes what
# input the scripts see to the file named by VEXEL_INPUT_LOG).
# usage: make_logger_data <vexel-data> <content dir> <built data> <test assembly> <scratch>
# The data folder is <scratch>/data; `fail` must be defined by the caller.
make_logger_data() {
  local data_tool=$1 content=$2 built=$3 assembly=$4 scratch=$5
  rm -rf "$scratch" && mkdir -p "$scratch/content" "$scratch/data/Managed"
  cp -r "$content/." "$scratch/content/"
  cp "$built/Managed/"*.dll "$scratch/data/Managed/"
  cp "$assembly" "$scratch/data/Managed/"
  cp "$built/vexel default resources" "$scratch/data/"

  # The first level gets one more object: the logger.
  local main="$scratch/content/mainData.json"
  grep -q '"m_Scripts": \[{"ref": 30}\]' "$main" || fail "mainData.json no longer lists its scripts as expected"
  grep -q '"Assembly-Showcase.dll"\]' "$main" || fail "mainData.json no longer names its assemblies as expected"
  sed -i -e 's/"m_Scripts": \[{"ref": 30}\]/"m_Scripts": [{"ref": 30}, {"ref": 9001}]/' \
         -e 's/"Assembly-Showcase.dll"\]/"Assembly-Showcase.dll", "Assembly-InputTests.dll"]/' "$main"
  sed -i '$ d' "$main"   # the closing bracket
  cat >> "$main" <<'JSON'
  ,
  {"class": "MonoScript", "id": 9001, "m_Name": "InputLogger",
   "m_ClassName": "InputLogger", "m_AssemblyName": "Assembly-InputTests.dll"},
  {"class": "GameObject", "id": 9002, "m_Name": "Input Logger", "m_IsActive": true,
   "m_Component": [{"first": 4, "second": {"ref": 9003}}, {"first": 114, "second": {"ref": 9004}}]},
  {"class": "Transform", "id": 9003, "m_GameObject": {"ref": 9002}},
  {"class": "MonoBehaviour", "id": 9004, "m_GameObject": {"ref": 9002}, "m_Enabled": true, "m_Script": {"ref": 9001}}
]
JSON
  local out
  out=$("$data_tool" build --content "$scratch/content" --out "$scratch/data" 2>&1) || fail "vexel-data: $out"
}

# Shared steps of the chat probes (scripts/probe-im-*), sourced by them, not run: building the
# programs, a run folder cleaned up at exit, the stand-in (started again on the same port and data),
# two people A and B signed up as friends, the app's scripts that sign in and open their chat,
# starting an app, and reading what a store holds.
#
# The sourcing probe sets `keep` (1: keep the run's folder) before calling probe_setup.
# BUILD_DIR names the build folder (default build/app, the Release build scripts/run makes).

probe_build() {
  scripts/install-deps
  BUILD_DIR=${BUILD_DIR:-build/app}
  case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$root/$BUILD_DIR" ;; esac
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMUYOU_BENCH=OFF >/dev/null
  fi
  cmake --build "$BUILD_DIR" --target muyou muyou-standin
}

# The run's folder ($run_dir) and the processes to end at exit ($pids).
probe_setup() {
  run_dir=$(mktemp -d "${TMPDIR:-/tmp}/muyou-probe.XXXXXX")
  pids=()
  trap probe_finish EXIT
  trap 'exit 130' INT TERM
  sms_code=$(od -An -N3 -tu4 /dev/urandom | tr -d ' ' | tail -c 6 | sed 's/^0/1/')
  while [ ${#sms_code} -lt 6 ]; do sms_code="1$sms_code"; done
  mkdir -p -m 700 "$run_dir/standin"
  port=""
}

probe_finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$keep" -eq 1 ]; then echo "probe: the run's folder is $run_dir" >&2; else rm -rf "$run_dir"; fi
}

# Starts the stand-in ($standin_pid), on the port it had before if it ran already; $url is its API.
start_standin() {
  StandinSmsCode="$sms_code" "$BUILD_DIR/src/muyou-standin" --port "${port:-0}" --data "$run_dir/standin" \
    >"$run_dir/standin.out" 2>>"$run_dir/standin.err" &
  standin_pid=$!
  pids+=("$standin_pid")
  url=""
  for _ in $(seq 1 100); do
    url=$(sed -n 's/^listening on //p' "$run_dir/standin.out")
    [ -n "$url" ] && break
    kill -0 "$standin_pid" 2>/dev/null || { echo "probe: the stand-in did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$url" ] || { echo "probe: the stand-in did not say where it listens" >&2; exit 1; }
  port=$(sed -E 's#.*:([0-9]+)/.*#\1#' <<<"$url")
}

# Kills the stand-in at once (SIGKILL: nothing flushed on the way out).
kill_standin() {
  kill -9 "$standin_pid"
  wait "$standin_pid" 2>/dev/null || true
}

api() { curl -sS --max-time 10 "${url}$1" "${@:2}"; }
field() { sed -n "s/.*\"$1\":\"\\([^\"]*\\)\".*/\\1/p"; }

# A (安安) and B (陈晨) sign up on the stand-in and become friends; their IM ids are ${im_id[a|b]}.
declare -A phone nickname password session user_id im_id
make_friends() {
  phone[a]=13600000011; nickname[a]=安安; password[a]=probepass1
  phone[b]=13600000012; nickname[b]=陈晨; password[b]=probepass2
  local who signed_in request
  for who in a b; do
    api user/getphonecode -d phone="${phone[$who]}" -d isSingn=1 >/dev/null
    api user/signup -d phone="${phone[$who]}" -d pwd="${password[$who]}" -d phoneCode="$sms_code" | grep -q '"errorCode":0' ||
      { echo "probe: $who could not sign up" >&2; exit 1; }
    signed_in=$(api user/login -d phone="${phone[$who]}" -d pwd="${password[$who]}")
    session[$who]=$(field token <<<"$signed_in")
    user_id[$who]=$(grep -o '"_id":[0-9]*' <<<"$signed_in" | head -1 | cut -d: -f2)
    im_id[$who]=$(field personChatId <<<"$signed_in")
    api user/updateUserInfoNoPhoto -d token="${session[$who]}" -d nickname="${nickname[$who]}" -d age=26 -d gender=1 \
      -d height=168 -d area=310100 | grep -q '"errorCode":0' || { echo "probe: $who has no nickname" >&2; exit 1; }
  done
  api addfriendlist/addfriendlistsave -d token="${session[a]}" -d friendid="${user_id[b]}" | grep -q '"errorCode":0' ||
    { echo "probe: a could not ask b to be friends" >&2; exit 1; }
  request=$(api addfriendlist/findfriendList -d token="${session[b]}" | grep -o '"_id":[0-9]*' | head -1 | cut -d: -f2)
  api addfriendlist/addfriendlistupdate -d token="${session[b]}" -d personChatId="${im_id[b]}" -d id="$request" \
    -d friendid="${user_id[a]}" -d status=1 | grep -q '"errorCode":0' || { echo "probe: b could not agree" >&2; exit 1; }
}

# App script lines: the first launch's sign-in of `who` from the 我的 tab.
sign_in() {
  local who=$1
  printf '%s\n' "wait 3" "swipe left" "settle" "tap 浏览" "waitFor 我的 60" "wait 2" "tapTab 我的" "waitFor 登录 20" \
    "typeInto 请输入手机号码 ${phone[$who]}" "typeInto 请输入6-12位密码 ${password[$who]}" "tap 登录" "waitFor 实名认证 20"
}
# App script lines: the chat with `other`, opened from the friend list.
open_chat() {
  local other=$1
  printf '%s\n' "tapTab 租友" "waitFor 好友动态 20" "tap 租友" "waitFor ${nickname[$other]} 30" "tap ${nickname[$other]}" "waitFor 发消息 20" "tap 发消息" \
    "waitFor 请输入文字 10"
}
# App script lines: `text` typed and sent, waited for on the screen.
type_text() {
  printf '%s\n' "typeInto 请输入文字 \"$1\\n\"" "waitFor $1 10"
}

# Starts the app of `who` headless on its home folder with the script $run_dir/<script>.txt
# (default: who), its IM client on IM_URL (default: the stand-in's); its process is $started.
start_app() {
  local who=$1 script=${2:-$1}
  mkdir -p "$run_dir/home-$who"
  LaunchHoldSeconds=0 IMServiceURL="${IM_URL:-${url%muyou/}im/}" \
    "$BUILD_DIR/src/muyou" --headless --home "$run_dir/home-$who" --api "$url" --script "$run_dir/$script.txt" \
    >>"$run_dir/app-$who.out" 2>>"$run_dir/app-$who.err" &
  started=$!
  pids+=("$started")
}

# Waits up to `seconds` for a file the app's script writes (a snapshot), while `pid` runs.
wait_for_file() {
  local file=$1 pid=$2 seconds=$3
  for _ in $(seq 1 $((seconds * 20))); do
    [ -f "$file" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  [ -f "$file" ]
}

# The store of `who` (its account's messages.sqlite).
store_of() { find "$run_dir/home-$1" -name messages.sqlite | head -1; }
# The texts `who` holds from `sender`, in their order, on one line.
texts_held() {
  sqlite3 -readonly "$(store_of "$1")" \
    "SELECT json_extract(bodies, '\$[0].text') FROM messages WHERE sender = '${im_id[$2]}' ORDER BY timestamp, seq" | tr '\n' ' '
}
# What `who`'s store holds of its own texts to the peer: one line each, text and state
# (1 delivering, 2 delivered, 3 failed).
own_rows() {
  sqlite3 -readonly -separator ' state ' "$(store_of "$1")" \
    "SELECT json_extract(bodies, '\$[0].text'), state FROM messages WHERE sender = '${im_id[$1]}' ORDER BY timestamp, seq"
}

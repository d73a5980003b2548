# Sourced by the scripts that report how long each of their steps took:
#   step "name" command args...   runs the command; the times print at exit.
timings=()
trap 'printf "%s\n" "${timings[@]}"' EXIT
step() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  timings+=("$(printf '%-50s %4d s' "$name" $((SECONDS - start)))")
}

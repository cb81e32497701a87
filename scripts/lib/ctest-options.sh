# The CTest options that scripts/test and scripts/test-threads hand on, checked before anything is
# installed or built: CTest itself ignores an option it does not know and runs every test, so a
# mistyped option would cost a whole build and then do something else than asked. Sourced, not run.
#
# check_ctest_options SCRIPT ARG...: returns when every ARG is a CTest option of a test run (with
# its value where it takes one); otherwise says which one is refused and exits with 2.

# Options that take no value.
ctest_flags="--progress -V --verbose -VV --extra-verbose --debug --output-on-failure --stop-on-failure -F -Q --quiet
  -N --show-only -U --union --rerun-failed --schedule-random --no-label-summary --no-subproject-summary
  --print-labels"
# Options that take the next argument as their value (a long one also as --name=value).
ctest_valued="-C --build-config --test-output-size-passed --test-output-size-failed --test-output-truncation
  -j --parallel -O --output-log --output-junit -L --label-regex -R --tests-regex -E --exclude-regex
  -LE --label-exclude -FA --fixture-exclude-any -FS --fixture-exclude-setup -FC --fixture-exclude-cleanup
  -I --tests-information --repeat --repeat-until-fail --max-width --timeout --stop-time --test-load
  --resource-spec-file"
# Long options whose value may only be given as --name=value.
ctest_attached="--show-only --no-tests"

# Whether the word $1 is one of the words of the list $2.
ctest_listed() {
  local word
  for word in $2; do
    [ "$word" = "$1" ] && return 0
  done
  return 1
}

check_ctest_options() {
  local script=$1 arg name
  shift
  while [ $# -gt 0 ]; do
    arg=$1
    shift
    name=${arg%%=*}
    case "$arg" in
      -j[0-9]*) continue ;;   # -j8: the jobs given with the option
      --*=*)                  # --name=value: a long option that takes a value
        ctest_listed "$name" "$ctest_valued $ctest_attached" && continue ;;
      *)
        ctest_listed "$arg" "$ctest_flags" && continue
        if ctest_listed "$arg" "$ctest_valued"; then
          if [ $# -eq 0 ]; then
            echo "$script: $arg needs a value (see $script --help)" >&2
            exit 2
          fi
          shift
          continue
        fi ;;
    esac
    echo "$script: unknown option $arg: neither $script nor ctest takes it (see $script --help)" >&2
    exit 2
  done
}

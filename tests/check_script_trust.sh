#!/usr/bin/env bash
# The test machine is started only from folders that are the user's alone:
# a cache or machine folder that is a link, that others may write to, that
# holds a file others may write to, that another user owns, or that lies in
# a folder others may change is refused before QEMU runs. And the machine is
# made anew whenever a file that makes its Wine prefix changes: every file
# that scripts/wine/prefix sources is in its recipe's folders.
#   check_script_trust.sh SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"

# QEMU and the maker's tools are stand-ins that only leave a mark.
mkdir "$work/bin"
for tool in qemu-system-x86_64 mmdebstrap; do
  printf '#!/bin/sh\ntouch "%s/%s-ran"\n' "$work" "$tool" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

# A cache holding a machine that looks made, spoilt as CASE says; then a
# command run in it. Prints what the runner said.
run_in_machine() { # case
  local cache="$work/$1" machine
  rm -f "$work"/*-ran
  machine=$(XDG_CACHE_HOME=$cache bash -c 'source "$1/scripts/test-machine/machine" && echo "$machine_dir"' _ "$source_dir")
  mkdir -p -m 700 "$cache/meadowbrookgate/test-machines" "$machine"
  for file in ready disk.img vmlinuz initrd.img; do echo made >"$machine/$file"; done
  case $1 in
  made) ;;
  link)
    mv "$cache/meadowbrookgate/test-machines" "$work/elsewhere"
    ln -s "$work/elsewhere" "$cache/meadowbrookgate/test-machines"
    ;;
  writable-folder) chmod o+w "$machine" ;;
  writable-disk) chmod o+w "$machine/disk.img" ;;
  open-cache) chmod o+w "$cache" ;;
  owned-by-another) chown nobody "$machine" ;;
  esac
  PATH="$work/bin:$PATH" XDG_CACHE_HOME=$cache MBG_TEST_MACHINE=always \
    "$source_dir/scripts/test-machine/run" true 2>&1 || true
}

cases=(link writable-folder writable-disk open-cache)
[ "$(id -u)" != 0 ] || cases+=(owned-by-another)
said=$(run_in_machine made)
[ -e "$work/qemu-system-x86_64-ran" ] || fail "a machine of the user's own was not started: $said"
for case in "${cases[@]}"; do
  said=$(run_in_machine "$case")
  [ ! -e "$work/qemu-system-x86_64-ran" ] && [ ! -e "$work/mmdebstrap-ran" ] ||
    fail "$case: the machine was started or made: $said"
  [[ $said == *"refusing to use it"* ]] || fail "$case: the refusal does not say why: $said"
done

# Every file that making the machine's Wine prefix reads lies in the
# folders the machine is named after.
sourced=$(cd "$source_dir" && bash -c 'source() { realpath --relative-to=. "$1"; builtin source "$@"; }
  source scripts/wine/prefix' | sort -u)
folders=$(cd "$source_dir" && bash -c 'source scripts/test-machine/machine && printf "^%s/\n" "${machine_recipe[@]}"')
missing=$(grep -v "$folders" <<<"$sourced" || true)
[ -z "$missing" ] || fail "the test machine's recipe leaves out $missing"

# The machine's name changes with every file it is made from, a hook added
# or one behind a link included, and not with an editor's leftovers. Each
# row changes one thing in a fresh copy of the scripts.
copy=$work/recipe
name_of_copy() { bash -c 'source "$1/scripts/test-machine/machine" && echo "$machine_id"' _ "$copy"; }
rows=()
for file in $sourced $(cd "$source_dir" && echo scripts/test-machine/{make,init,hooks/*.sh}); do
  rows+=("new edit $file")
done
rows+=("new add scripts/test-machine/hooks/customize-new.sh" "new link scripts/test-machine/hooks/customize-linked.sh"
  "same add scripts/wine/prefix~" "same add scripts/wine/.prefix.swp")
for row in "${rows[@]}"; do
  read -r expected change file <<<"$row"
  rm -rf "$copy" && mkdir "$copy" && cp -a "$source_dir/scripts" "$copy/" && echo one >"$work/outside"
  [ "$change" != link ] || ln -s "$work/outside" "$copy/$file"
  before=$(name_of_copy)
  if [ "$change" = link ]; then echo two >"$work/outside"; else echo "# changed" >>"$copy/$file"; fi
  [ "$(name_of_copy)" != "$before" ] && name=new || name=same
  [ "$name" = "$expected" ] || fail "the machine's name came out $name, not $expected, after this $change: $file"
done
echo "a machine of the user's own starts; refused before starting: ${cases[*]}; its name follows ${#rows[@]} changes"

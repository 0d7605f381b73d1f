#!/usr/bin/env bash
# The genuine releases of the release fixtures (tests/make_release_fixtures.sh),
# one signed with a .p12 and one on a software token, time-stamped, proven
# the build of their commit by scripts/verify-release, from a clean shell
# and from one with compiler, linker, CMake and make settings; and the
# verdicts that rest on rebuilding it: a changed code byte, and a toolchain
# that differs from BUILDINFO's. Also what scripts/release refuses to make.
# The rules each verdict applies are checked where they are decided, by
# check_signatures.sh and check_release_rules.py.
#   check_release.sh SOURCE_DIR FIXTURES
source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"
fixtures=$(cd "$2" && pwd)
source "$fixtures/fixtures.env"
cd "$work"

# A checkout with a change that is not committed is refused, and so is a
# setting that would change the program without BUILDINFO saying so.
git clone -q "$fixtures/clone" refusing
echo "// not committed" >>refusing/ui/main.cpp
if said=$(refusing/scripts/release 2>&1); then
  fail "a checkout with uncommitted changes was released"
fi
grep -q "uncommitted changes" <<<"$said" || fail "the refusal does not say why: $said"
git -C refusing checkout -q ui/main.cpp
if said=$(refusing/scripts/release -DCMAKE_CXX_FLAGS=-O0 2>&1); then
  fail "a release was made with CMAKE_CXX_FLAGS"
fi
grep -q "not taken: -DCMAKE_CXX_FLAGS=-O0" <<<"$said" || fail "the refusal does not name the setting: $said"

# The p12 release spoilt: its program the vendor's signature of the program
# with a code byte changed; the same with BUILDINFO naming another compiler
# (with an escape character); and BUILDINFO holding an escape character.
spoil() { # folder program sed-script: a copy of the p12 release, with SHA256SUMS made anew
  cp -r "$fixtures/p12" "$1"
  [ -z "$2" ] || cp "$fixtures/programs/$2.exe" "$1/meadowbrookgate_setup.exe"
  sed -i "$3" "$1/BUILDINFO"
  (cd "$1" && sha256sum meadowbrookgate_setup.exe BUILDINFO >SHA256SUMS)
}
spoil tampered tampered ""
spoil compiler tampered 's/^PACKAGE: g++-mingw-w64-i686-posix .*/PACKAGE: g++-mingw-w64-i686-posix 99.0-other\\e/'
spoil escape "" 's/^\(PACKAGE: cmake .*\)$/\1\x1b[8m/'

publisher="CN=Meadowbrook Gate Test Publisher, O=Test"
built="is the build of $commit (MBG_WEBSITE_HOST=www.meadowbrookgate.com)"
rules="digests: program SHA-256, signer SHA-256, certificates SHA-256"
differ="is NOT the build of $commit: its bytes differ from the rebuild with its signature attached from offset"
differ+=" $code_offset (0x$(printf %X "$code_offset")) on, in section .text"
# folder | shell, then verify-release's options | status | what it says.
cases=$(cat <<EOF2
p12|clean|0|$built, signed by $publisher, certificate SHA-256 $(fingerprint "$fixtures/vendor.crt"), not time-stamped; $rules; revocation not checked: $publisher names no HTTP distribution point; tagged v-test; in the history of $branch
token|dirty -offline|0|$built, signed by $publisher, certificate SHA-256 $(fingerprint "$fixtures/short.crt"), time-stamped 20
token|dirty -offline|0|; revocation not checked: network use is turned off (-offline)
tampered|clean|1|$differ, signed by $publisher
compiler|clean|1|$differ; the toolchain differs from the release's, which is the likely cause, rather than tampering
compiler|clean|1|g++-mingw-w64-i686-posix $(dpkg-query -W -f '${Version}' g++-mingw-w64-i686-posix) here, 99.0-other\x5ce in BUILDINFO
escape|clean|3|BUILDINFO is malformed: it holds a control character
EOF2
)

verify() { # folder shell-and-options
  local environment=(env -i PATH=/usr/bin:/bin HOME="$work") how folder=$1
  read -r -a how <<<"$2"
  [ "${how[0]}" != dirty ] || environment+=(CFLAGS=-O0 CXXFLAGS=-O0 LDFLAGS=-Wl,--image-base=0x500000 CMAKE_BUILD_TYPE=Debug MAKEFLAGS=-j9)
  [ -d "$folder" ] || folder=$fixtures/$folder
  "${environment[@]}" "$fixtures/clone/scripts/verify-release" "$folder" -CAfile "$fixtures/authorities.pem" "${how[@]:1}"
}
check_verdicts "$cases" verify

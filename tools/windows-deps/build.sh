#!/usr/bin/env bash
# The libraries and the web view SDK that the Windows cross build needs, none of which Debian
# ships for mingw-w64:
#
#   tools/windows-deps/build.sh [JOBS]      (prints the folder it filled or found)
#
# - ICU 72.1 (common library + a data library trimmed to the tables the URL code uses), PCRE2
#   10.42 (8-bit, without JIT), simdjson 3.0.1, Brotli 1.0.9 and nlohmann_json 3.11.2, built
#   as static x86_64-w64-mingw32 libraries from the source packages of the versions Debian 12
#   ships for Linux (apt-get source; needs deb-src lines, which tools/install-deps.sh adds);
# - the NuGet package Microsoft.Web.WebView2 (headers and loader), restored by dotnet into the
#   user's NuGet cache.
#
# Everything lands in ${XDG_CACHE_HOME:-~/.cache}/orlix-windows-deps/<key>, where <key> is
# the start of this file's SHA-256: a change of any version or flag here gives a new folder,
# and an existing complete folder is used as it is. cmake/WindowsDeps.cmake computes the same
# key. ORLIX_WINDOWS_DEPS_CACHE overrides the parent folder.
#
# Needs: dpkg-dev, the -posix mingw-w64 compilers, cmake, ninja-build, make, pkgconf, Debian's
# icu-devtools 72.1 (ICU's host tools: no native ICU build), dotnet.
set -euo pipefail

JOBS=${1:-$(nproc)}
SELF=$(realpath "${BASH_SOURCE[0]}")
KEY=$(sha256sum "$SELF" | cut -c1-16)
PARENT=${ORLIX_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orlix-windows-deps}
CACHE=$PARENT/$KEY

# Exact source versions. pcre2: the security update 10.42-1+deb12u2 has no source on the
# mirror, and 10.42-1 lacks its backports, one of which fixes the JIT's stack handling: PCRE2 is
# built without JIT (the URL pattern code falls back to the interpreter). apt fetches only
# versions still in its indexes: expect to bump these with Debian's point releases.
SOURCES=(icu=72.1-3+deb12u1 pcre2=10.42-1 simdjson=3.0.1-1 brotli=1.0.9-2+deb12u1
         nlohmann-json3=3.11.2-2)
ICU_KEEP=(uts46.nrm nfkc_cf.nrm uemoji.icu)   # UTS #46 IDNA; \p{CWKCF}; \p{Emoji...}
WEBVIEW2_VERSION=1.0.2903.40

T=x86_64-w64-mingw32
SRC=$CACHE/src BLD=$CACHE/build PREFIX=$CACHE/prefix TC=$CACHE/toolchain.cmake
TIMES=$CACHE/timings.txt

webview2_sdk() {  # restores the package unless the recorded folder still has its header
  local recorded=$CACHE/webview2-sdk.txt dir
  if [ -f "$recorded" ] && [ -f "$(cat "$recorded")/include/WebView2.h" ]; then return; fi
  local proj=$CACHE/nuget-restore
  rm -rf "$proj" && mkdir -p "$proj"
  local tfm
  tfm=net$(dotnet --version | cut -d. -f1).0
  cat > "$proj/restore.csproj" <<XML
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>$tfm</TargetFramework></PropertyGroup>
  <ItemGroup><PackageReference Include="Microsoft.Web.WebView2" Version="$WEBVIEW2_VERSION" /></ItemGroup>
</Project>
XML
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$proj/restore.csproj" >&2
  local packages
  packages=$(DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet nuget locals global-packages \
               --list | sed -n 's/^global-packages: *//p')
  dir=${packages%/}/microsoft.web.webview2/$WEBVIEW2_VERSION/build/native
  if [ ! -f "$dir/include/WebView2.h" ]; then
    echo "windows-deps: the restore left no $dir/include/WebView2.h" >&2
    return 1
  fi
  printf '%s\n' "$dir" > "$recorded"
  rm -rf "$proj"
}

if [ -f "$PREFIX/STAMP" ]; then
  webview2_sdk
  echo "$CACHE"
  exit 0
fi

rm -rf "$CACHE"
mkdir -p "$SRC" "$BLD" "$PREFIX/lib/pkgconfig" "$PREFIX/include"
: > "$TIMES"

seconds() { local ms=$(( ($2 - $1) / 1000000 )); printf '%d.%d' $((ms / 1000)) $((ms % 1000 / 100)); }
step() {  # step NAME command...: runs it with its output in BLD/NAME.log, records seconds
  local name=$1 t0 t1 rc; shift
  t0=$(date +%s%N)
  set +e
  ( set -e; "$@" ) > "$BLD/$name.log" 2>&1   # not in a condition, so that -e holds inside
  rc=$?
  set -e
  if [ "$rc" -ne 0 ]; then
    echo "windows-deps: step $name failed; the end of $BLD/$name.log:" >&2
    tail -30 "$BLD/$name.log" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  printf '%-14s %7s s\n' "$name" "$(seconds "$t0" "$t1")" | tee -a "$TIMES" >&2
}

cat > "$TC" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $T-gcc-posix)
set(CMAKE_CXX_COMPILER $T-g++-posix)
set(CMAKE_RC_COMPILER $T-windres)
set(CMAKE_AR $T-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB $T-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/$T)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
CMAKE_COMMON=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release
              -DCMAKE_INSTALL_PREFIX="$PREFIX")

fetch() {
  cd "$SRC"
  apt-get source -q --download-only "${SOURCES[@]}"
  for dsc in *.dsc; do dpkg-source -x "$dsc"; done
}

pcre2() {
  cmake -S "$SRC/pcre2-10.42" -B "$BLD/pcre2" "${CMAKE_COMMON[@]}" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DPCRE2_BUILD_PCRE2_8=ON \
    -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_SUPPORT_JIT=OFF \
    -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF \
    -DPCRE2_STATIC_CFLAG=-DPCRE2_STATIC   # the CMake build leaves it out of libpcre2-8.pc
  cmake --build "$BLD/pcre2" -j "$JOBS"
  cmake --install "$BLD/pcre2"
}

simdjson() {
  cmake -S "$SRC/simdjson-3.0.1" -B "$BLD/simdjson" "${CMAKE_COMMON[@]}" \
    -DBUILD_SHARED_LIBS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF
  cmake --build "$BLD/simdjson" -j "$JOBS"
  cmake --install "$BLD/simdjson"
}

brotli() {
  # 1.0.9 always builds DLLs too and names its static libraries *-static.a, which its .pc
  # files do not name: build the static ones only and install them by hand.
  cmake -S "$SRC/brotli-1.0.9" -B "$BLD/brotli" "${CMAKE_COMMON[@]}" -DBROTLI_DISABLE_TESTS=ON
  cmake --build "$BLD/brotli" -j "$JOBS" --target brotlicommon-static brotlidec-static \
    brotlienc-static
  cp -r "$SRC/brotli-1.0.9/c/include/brotli" "$PREFIX/include/"
  for l in common dec enc; do
    cp "$BLD/brotli/libbrotli$l-static.a" "$PREFIX/lib/libbrotli$l.a"
    # Requires.private would leave libbrotlicommon out of a non-static pkg-config query.
    sed 's/^Requires.private:/Requires:/' "$BLD/brotli/libbrotli$l.pc" \
      > "$PREFIX/lib/pkgconfig/libbrotli$l.pc"
  done
}

nlohmann() {
  # Debian's own nlohmann_json config points at /usr/include: install it into the prefix.
  cmake -S "$SRC/nlohmann-json3-3.11.2" -B "$BLD/nlohmann" "${CMAKE_COMMON[@]}" \
    -DJSON_BuildTests=OFF -DJSON_Install=ON
  cmake --install "$BLD/nlohmann"
}

ICUSRC=$SRC/icu-72.1/source
NATIVE=$BLD/icu-native
icu_native() {
  # ICU's cross build runs its host tools from a native build folder; Debian's icu-devtools
  # are built from the same 72.1 source, so the folder only needs ICU's cross settings and
  # links to them.
  case $(dpkg-query -W -f='${Version}' icu-devtools) in
    72.1-*) ;;
    *) echo "icu-devtools is not ICU 72.1" >&2; return 1 ;;
  esac
  rm -rf "$NATIVE" && mkdir -p "$NATIVE" && cd "$NATIVE"
  # ICU's configure takes clang before gcc when both are there: name the compilers.
  CC=gcc CXX=g++ CFLAGS=-O2 CXXFLAGS=-O2 "$ICUSRC/configure" --disable-tests \
    --disable-samples --disable-extras --disable-layoutex --disable-icuio
  make config/icucross.mk config/icucross.inc
  mkdir -p lib bin
  ln -sf /usr/sbin/icupkg bin/icupkg
  ln -sf /usr/bin/pkgdata bin/pkgdata
}

DAT=$ICUSRC/data/in/icudt72l.dat
icu_data() {
  # Debian's ICU source has no data sources, so ICU's data filter would be ignored: trim the
  # prebuilt archive instead. uts46.nrm alone breaks the \p{} names of the Emoji family and
  # CWKCF that URL patterns accept.
  mkdir -p "$BLD/icu-data"
  /usr/sbin/icupkg -l "$DAT" > "$BLD/icu-data/all.lst"
  printf '%s\n' "${ICU_KEEP[@]}" > "$BLD/icu-data/keep.lst"
  grep -vxF -f "$BLD/icu-data/keep.lst" "$BLD/icu-data/all.lst" > "$BLD/icu-data/remove.lst"
  /usr/sbin/icupkg -r "$BLD/icu-data/remove.lst" "$DAT" "$BLD/icu-data/icudt72l.dat"
  /usr/sbin/icupkg -l "$BLD/icu-data/icudt72l.dat"
}

CROSS=$BLD/icu-mingw
icu_cross() {
  rm -rf "$CROSS" && mkdir -p "$CROSS" && cd "$CROSS"
  CC=$T-gcc-posix CXX=$T-g++-posix AR=$T-gcc-ar-posix RANLIB=$T-gcc-ranlib-posix \
  CFLAGS=-O2 CXXFLAGS=-O2 "$ICUSRC/configure" --host=$T --with-cross-build="$NATIVE" \
    --prefix="$PREFIX" --enable-static --disable-shared --with-data-packaging=static \
    --disable-tests --disable-samples --disable-extras --disable-layoutex --disable-icuio \
    --disable-tools
  mkdir -p lib bin
  make -j "$JOBS" -C stubdata
  make -j "$JOBS" -C common
  make -C data ICUDATA_SOURCE_ARCHIVE="$BLD/icu-data/icudt72l.dat"
  make config/icu-uc.pc
  # Installed by hand: "make install" puts the data library into bin/ and the stub data
  # library as lib/libsicudt.a, and the .pc file names -licuuc -licudt, not the libsicu*.a
  # that a static mingw build makes, and lacks U_STATIC_IMPLEMENTATION.
  make -C common install
  rm -f "$PREFIX/lib/libsicuuc.a"
  cp lib/libsicuuc.a "$PREFIX/lib/libicuuc.a"
  cp lib/sicudt.a "$PREFIX/lib/libicudt.a"
  sed 's/^Cflags: -I${includedir}$/Cflags: -I${includedir} -DU_STATIC_IMPLEMENTATION/' \
    config/icu-uc.pc > "$PREFIX/lib/pkgconfig/icu-uc.pc"
}

finish() {
  # pkg-config files relative to themselves, so that the cache can move.
  for pc in "$PREFIX"/lib/pkgconfig/*.pc "$PREFIX"/share/pkgconfig/*.pc; do
    grep -q '^prefix *=' "$pc" || sed -i "1i prefix=$PREFIX" "$pc"   # nlohmann_json.pc
    sed -i -e "s|^prefix *= *$PREFIX\$|prefix=\${pcfiledir}/../..|" \
           -e "/^prefix=/!s|$PREFIX|\${prefix}|g" "$pc"
  done
  rm -rf "$PREFIX/bin" "$PREFIX/man" "$PREFIX/share/man" "$PREFIX/share/doc" "$PREFIX/lib/icu"
  local lic=$PREFIX/share/licenses
  mkdir -p "$lic"/{icu,pcre2,simdjson,brotli,nlohmann-json}
  cp "$SRC/icu-72.1/LICENSE" "$SRC/icu-72.1/debian/copyright" "$lic/icu/"
  cp "$SRC/pcre2-10.42/LICENCE" "$SRC/pcre2-10.42/debian/copyright" "$lic/pcre2/"
  cp "$SRC/simdjson-3.0.1/LICENSE" "$SRC/simdjson-3.0.1/debian/copyright" "$lic/simdjson/"
  cp "$SRC/brotli-1.0.9/LICENSE" "$SRC/brotli-1.0.9/debian/copyright" "$lic/brotli/"
  cp "$SRC/nlohmann-json3-3.11.2/LICENSE.MIT" "$SRC/nlohmann-json3-3.11.2/debian/copyright" \
    "$lic/nlohmann-json/"
  # The sources and build folders are not needed again (about 600 MB).
  rm -rf "$SRC" "$BLD"/icu-* "$BLD"/pcre2 "$BLD"/simdjson "$BLD"/brotli "$BLD"/nlohmann
  { echo "sources: ${SOURCES[*]}"
    echo "pcre2: no JIT; icu data: ${ICU_KEEP[*]}"
    echo "compiler: $($T-g++-posix --version | head -1)"
  } > "$PREFIX/STAMP.new"
}

t_all=$(date +%s%N)
step fetch fetch
step pcre2 pcre2
step simdjson simdjson
step brotli brotli
step nlohmann nlohmann
step icu-native icu_native
step icu-data icu_data
step icu-cross icu_cross
step finish finish
step webview2 webview2_sdk
mv "$PREFIX/STAMP.new" "$PREFIX/STAMP"   # last: a folder without it is built again
printf '%-14s %7s s\n' total "$(seconds "$t_all" "$(date +%s%N)")" | tee -a "$TIMES" >&2
echo "$CACHE"

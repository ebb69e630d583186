#!/usr/bin/env bash
# Installs what building, running and testing zelGUI needs, and lays out the client libraries.
#
# Run by `make setup` (and so by make run/test/tsan/bench). Idempotent: every step first checks
# cheaply whether its result is already in place (dpkg status, stamp files keyed on versions), so a
# run with nothing missing stays silent and takes well under a second.
#
#   Debian packages  compilers, libraries, chromium, openssl, wrk, haproxy, dpkg-dev (apt-get, as root or via sudo)
#   .deps/node/      npm packages: jQuery and plug-ins, playwright-core (browser tests)
#   $ZELGUI_HOME     the framework installation folder the server reads (default .deps/zelgui/):
#     ext-6.2.0.981/   the Ext JS run-time subset, theme style sheet shims, zel-themes.txt
#     zel/             jQuery/ plug-ins, plus symlinks to every entry of the repo's client/ folder
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/.deps"
HOME_DIR="${ZELGUI_HOME:-$DEPS/zelgui}"
HOME_DIR="${HOME_DIR%/}"

EXT_PACKAGE="extjs-gpl@6.2.0"
EXT_TARBALL="extjs-gpl-6.2.0.tgz"
EXT_SHA256="c6b73ac23d810208a8da9d7c02cfdc910d90a49219d503264cdf01893bf1f962"
EXT_DIR="$HOME_DIR/ext-6.2.0.981"
# Raise when the layout below changes, so existing installations are laid out again.
EXT_LAYOUT="extjs-gpl 6.2.0 $EXT_SHA256 layout 1"

# Page theme name -> Ext JS theme folder. Names whose theme is not in the package are skipped.
THEMES=(default:classic gray:gray neptune:neptune access:aria crisp:crisp triton:triton
        neptune-touch:neptune-touch crisp-touch:crisp-touch)

# The exact versions the client runtime was tried with; playwright-core drives Debian's chromium.
NODE_PACKAGE_JSON='{
  "name": "zelgui-deps",
  "private": true,
  "description": "Client libraries and browser-test tools for zelGUI; written by tools/setup.sh",
  "dependencies": {
    "autonumeric": "1.9.46",
    "inputmask": "3.3.11",
    "jquery": "1.11.2",
    "playwright-core": "1.64.1"
  }
}'

export DEBIAN_FRONTEND=noninteractive
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1

did_something=0
say() {
  echo "setup: $*"
  did_something=1
}
fail() {
  echo "setup: ERROR: $*" >&2
  exit 1
}

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo -E "$@"
  else
    fail "need root (or sudo) to run: $*"
  fi
}

# --- Debian packages ---------------------------------------------------------------------------

# Prints the packages of the list that are not installed.
missing_debian_packages() {
  local installed
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "$@" 2>/dev/null |
              awk '$2 == "installed" { print $1 }') || true
  local p
  for p in "$@"; do
    grep -qxF "$p" <<<"$installed" || echo "$p"
  done
}

install_debian_packages() {
  # fonts-liberation keeps text metrics in the browser tests the same on every machine; haproxy
  # runs in the balancer test and benchmark; dpkg-dev's dpkg-shlibdeps works out the package's
  # library dependencies.
  local wanted=(g++ cmake make libboost-dev libssl-dev zlib1g-dev googletest libgtest-dev
                libbenchmark-dev chromium fonts-liberation openssl wrk ca-certificates haproxy dpkg-dev)
  command -v node >/dev/null || wanted+=(nodejs npm)
  local missing
  mapfile -t missing < <(missing_debian_packages "${wanted[@]}")
  [[ ${#missing[@]} -eq 0 ]] && return
  say "installing Debian packages: ${missing[*]}"
  as_root apt-get update -q >/dev/null
  as_root apt-get install -y -q "${missing[@]}" >/dev/null
}

# --- npm packages ------------------------------------------------------------------------------

install_node_packages() {
  local dir="$DEPS/node"
  if [[ -f "$dir/node_modules/.package-lock.json" && -f "$dir/package.json" ]] &&
     [[ "$(cat "$dir/package.json")" == "$NODE_PACKAGE_JSON" ]]; then
    return
  fi
  say "installing npm packages into .deps/node/"
  mkdir -p "$dir"
  printf '%s\n' "$NODE_PACKAGE_JSON" >"$dir/package.json"
  # No install scripts: nothing may download a browser or a binary of its own.
  (cd "$dir" && npm install --silent --no-audit --no-fund --ignore-scripts >/dev/null)
}

# --- Ext JS ------------------------------------------------------------------------------------

# Fetches the Ext JS package once into .deps/cache/ and refuses a tarball with another checksum.
fetch_ext_tarball() {
  local cache="$DEPS/cache"
  local tarball="$cache/$EXT_TARBALL"
  mkdir -p "$cache"
  if [[ ! -f "$tarball" ]]; then
    say "downloading $EXT_PACKAGE (about 120 MB)"
    (cd "$cache" && npm pack "$EXT_PACKAGE" --silent >/dev/null)
  fi
  local sum
  sum=$(sha256sum "$tarball" | cut -d' ' -f1)
  if [[ "$sum" != "$EXT_SHA256" ]]; then
    rm -f "$tarball"
    fail "$EXT_TARBALL has sha256 $sum, expected $EXT_SHA256; removed it"
  fi
}

# Extracts only the run-time subset: the builds, the locales and, per theme, its script, style
# sheets, images and fonts (no rtl, debug or scss variants).
extract_ext_subset() {
  local tarball="$1" dest="$2"
  local members=(package/build/ext-all.js package/build/ext-all-debug.js
                 'package/build/classic/locale/locale-*.js')
  local entry theme base
  for entry in "${THEMES[@]}"; do
    theme=${entry#*:}
    base="package/build/classic/theme-$theme"
    members+=("$base/theme-$theme.js" "$base/resources/theme-$theme-all*.css"
              "$base/resources/images/*")
  done
  members+=('package/build/classic/theme-triton/resources/font*')
  # Themes missing from the package only produce "Not found" messages; the layout skips them.
  tar xzf "$tarball" -C "$dest" --wildcards \
      --exclude='package/build/classic/*-debug*' --exclude='package/build/classic/*-rtl*' \
      "${members[@]}" 2>/dev/null || true
  [[ -f "$dest/package/build/ext-all.js" ]] || fail "ext-all.js missing from $EXT_TARBALL"
}

# A one-file style sheet that imports the theme's split style sheets by relative URL, so that the
# themes' own url(images/...) references still resolve against the theme folder.
write_css_shim() {
  local theme_dir="$1" theme="$2" shim="$3"
  local part
  : >"$shim"
  for part in "$theme_dir"/resources/theme-"$theme"-all_*.css; do
    [[ -f "$part" ]] && echo "@import url(\"../../classic/theme-$theme/resources/${part##*/}\");" >>"$shim"
  done
  [[ -s "$shim" ]] || echo "@import url(\"../../classic/theme-$theme/resources/theme-$theme-all.css\");" >"$shim"
}

# The 43-byte 1x1 transparent GIF that the page uses as its blank image.
write_blank_gif() {
  mkdir -p "$(dirname "$1")"
  printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;' >"$1"
}

# Builds ext-6.2.0.981/ from the extracted package in a sibling folder, then swaps it in.
layout_ext() {
  local src="$1/package/build" out="$2"
  mkdir -p "$out/locale" "$out/classic" "$out/resources/css"
  cp "$src/ext-all.js" "$out/"
  [[ -f "$src/ext-all-debug.js" ]] && cp "$src/ext-all-debug.js" "$out/"
  local f
  for f in "$src"/classic/locale/locale-*.js; do
    cp "$f" "$out/locale/ext-lang-${f##*/locale-}"
  done
  local entry name theme shim
  : >"$out/zel-themes.txt"
  for entry in "${THEMES[@]}"; do
    name=${entry%%:*}
    theme=${entry#*:}
    [[ -f "$src/classic/theme-$theme/theme-$theme.js" ]] || continue
    [[ -d "$out/classic/theme-$theme" ]] || cp -r "$src/classic/theme-$theme" "$out/classic/"
    if [[ $name == default ]]; then shim="ext-all.css"; else shim="ext-all-$name.css"; fi
    write_css_shim "$out/classic/theme-$theme" "$theme" "$out/resources/css/$shim"
    echo "$name classic/theme-$theme/theme-$theme.js" >>"$out/zel-themes.txt"
  done
  write_blank_gif "$out/resources/themes/images/default/tree/s.gif"
  write_blank_gif "$out/resources/themes/images/gray/tree/s.gif"
  echo "$EXT_LAYOUT" >"$out/.zel-layout"
}

install_ext() {
  [[ -f "$EXT_DIR/.zel-layout" && "$(cat "$EXT_DIR/.zel-layout")" == "$EXT_LAYOUT" ]] && return
  fetch_ext_tarball
  say "laying out Ext JS into $EXT_DIR/"
  mkdir -p "$HOME_DIR"
  EXT_WORK=$(mktemp -d "$HOME_DIR/.ext-work.XXXXXX")
  trap 'rm -rf "$EXT_WORK"' EXIT
  mkdir "$EXT_WORK/x"
  extract_ext_subset "$DEPS/cache/$EXT_TARBALL" "$EXT_WORK/x"
  layout_ext "$EXT_WORK/x" "$EXT_WORK/ext"
  rm -rf "$EXT_DIR"
  mv "$EXT_WORK/ext" "$EXT_DIR"
  rm -rf "$EXT_WORK"
  trap - EXIT
}

# --- the framework's client folder zel/ --------------------------------------------------------

# jQuery and its plug-ins under the names the generated page asks for.
install_jquery() {
  local dir="$HOME_DIR/zel/jQuery" mods="$DEPS/node/node_modules"
  local stamp="jquery 1.11.2 inputmask 3.3.11 autonumeric 1.9.46"
  [[ -f "$dir/.zel-layout" && "$(cat "$dir/.zel-layout")" == "$stamp" ]] && return
  say "copying jQuery and plug-ins into $dir/"
  mkdir -p "$dir/MaskedInput" "$dir/autoNumeric"
  cp "$mods/jquery/dist/jquery.min.js" "$dir/jquery-1.11.2.min.js"
  cp "$mods/inputmask/dist/min/jquery.inputmask.bundle.min.js" "$dir/MaskedInput/jquery.inputmask.min.js"
  cp "$mods/autonumeric/autoNumeric-min.js" "$dir/autoNumeric/autoNumeric-1.9.35.js"
  echo "$stamp" >"$dir/.zel-layout"
}

# Every entry of the repo's client/ folder appears in zel/ as a symlink, so edits show at once.
link_client() {
  local zel="$HOME_DIR/zel" client="$ROOT/client"
  mkdir -p "$zel"
  local link entry
  for link in "$zel"/*; do
    [[ -L "$link" && ! -e "$link" ]] && { rm -f "$link"; say "removed stale link $link"; }
  done
  [[ -d "$client" ]] || return 0
  for entry in "$client"/*; do
    [[ -e "$entry" ]] || continue
    link="$zel/${entry##*/}"
    [[ -L "$link" && "$(readlink "$link")" == "$entry" ]] && continue
    if [[ -e "$link" && ! -L "$link" ]]; then
      echo "setup: warning: $link exists and is not a link; client/${entry##*/} not linked" >&2
      continue
    fi
    ln -sfn "$entry" "$link"
    say "linked zel/${entry##*/} -> client/${entry##*/}"
  done
}

main() {
  install_debian_packages
  command -v npm >/dev/null || fail "npm is missing (node is installed without it)"
  install_node_packages
  install_ext
  install_jquery
  link_client
  if [[ $did_something -eq 1 ]]; then
    echo "setup: done; ZELGUI_HOME=$HOME_DIR"
  fi
}

main "$@"

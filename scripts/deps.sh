#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; quick when all are there.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-multimedia-dev qt6-webengine-dev
    libqscintilla2-qt6-dev libgumbo-dev libgmime-3.0-dev libzip-dev libsodium-dev libcurl4-openssl-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth imagemagick fonts-dejavu-core python3
    python3-pyftpdlib ca-certificates openssl curl zip unzip qt6-translations-l10n minify bc
    desktop-file-utils appstream libxml2-utils shared-mime-info libglib2.0-bin lintian dpkg-dev bash-completion
    dbus-daemon python3-dbusmock)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

#!/usr/bin/env bash
# Makes throwaway keys and signatures in the folder given: gpg (RSA, Ed25519, ECDSA P-256, a
# signing subkey, a key expired before it signed, a revoked key, a SHA-1 signature, a key that is
# not exported), minisign (prehashed and legacy) and signify (detached and embedded). The keys
# live in <folder>/gnupg and vanish with the folder; the oracles verify with the same home.
set -euo pipefail
out=$1
cd "$out"
export GNUPGHOME=$out/gnupg
mkdir -m 700 -p "$GNUPGHOME"
echo "allow-loopback-pinentry" >"$GNUPGHOME/gpg-agent.conf"
gpg_batch() { gpg --batch --quiet --no-tty --pinentry-mode loopback --passphrase '' "$@" 2>/dev/null; }
fpr_of() { gpg --batch --with-colons --list-keys "$1" | awk -F: '/^fpr:/ { print $10; exit }'; }

# The signed data: text with blanks at line ends and a line without its end, so that text-mode
# rules matter.
printf 'SHA256 (image.iso) = %064d\nline with trailing blanks  \t\nlast line without end' 0 >data.txt

gpg_batch --quick-gen-key 'RSA Signer <rsa@example.org>' rsa2048 sign never
gpg_batch --quick-gen-key 'Ed Signer <ed@example.org>' ed25519 sign never
gpg_batch --quick-gen-key 'EC Signer <ec@example.org>' nistp256 sign never
gpg_batch --quick-gen-key 'Sub Signer <sub@example.org>' ed25519 cert never
gpg_batch --quick-add-key "$(fpr_of "<sub@example.org>")" ed25519 sign never
gpg_batch --quick-gen-key 'Unknown Signer <unknown@example.org>' ed25519 sign never
gpg_batch --quick-gen-key 'Revoked Signer <revoked@example.org>' ed25519 sign never

# Expired at signing time: made in 2020 without expiry, signs two days later, and a newer
# self-signature (half a day after the key) sets the expiry to a day and a half after creation.
gpg_batch --faked-system-time 20200101T000000 --quick-gen-key 'Expired Signer <expired@example.org>' ed25519 sign never
gpg_batch --faked-system-time 20200103T000000 -u "<expired@example.org>" --detach-sign -o expired.sig data.txt
gpg_batch --faked-system-time 20200101T120000 --quick-set-expire "$(fpr_of "<expired@example.org>")" 1d

sign() { # user output [options]
    local user=$1 output=$2
    shift 2
    gpg_batch -u "$user" "$@" -o "$output" data.txt
}
sign "<rsa@example.org>" rsa.sig --detach-sign
sign "<rsa@example.org>" rsa.asc --detach-sign --armor
sign "<ed@example.org>" ed.sig --detach-sign
sign "<ec@example.org>" ec.sig --detach-sign --digest-algo SHA384
sign "<sub@example.org>" sub.sig --detach-sign
sign "<unknown@example.org>" unknown.sig --detach-sign
sign "<revoked@example.org>" revoked.sig --detach-sign
sign "<rsa@example.org>" sha1.sig --detach-sign --digest-algo SHA1
sign "<ed@example.org>" text.sig --detach-sign --textmode
sign "<rsa@example.org>" clear.txt --clearsign --digest-algo SHA512
sign "<ec@example.org>" clear-ec.txt --clearsign
# Two signers in one file, as some projects publish.
sign "<rsa@example.org>" both.asc --detach-sign --armor -u "<ed@example.org>"

# The revocation certificate gpg made with the key, imported: the key is now revoked.
sed 's/^:-----/-----/' "$GNUPGHOME/openpgp-revocs.d/$(fpr_of "<revoked@example.org>").rev" >revoke.asc
gpg_batch --import revoke.asc

gpg --batch --armor --export "<rsa@example.org>" "<ed@example.org>" "<ec@example.org>" "<sub@example.org>" \
    "<expired@example.org>" "<revoked@example.org>" >keys.asc 2>/dev/null
gpg --batch --export "<ed@example.org>" >ed.gpg 2>/dev/null
# The unknown key stays out of keys.asc and out of the oracle's ring.
gpg_batch --yes --delete-secret-and-public-key "$(fpr_of "<unknown@example.org>")"

minisign -G -W -p mini.pub -s mini.key >/dev/null </dev/null
minisign -S -s mini.key -m data.txt -x data.minisig -t 'timestamp:1700000000	file:data.txt' >/dev/null
minisign -S -l -s mini.key -m data.txt -x legacy.minisig >/dev/null
minisign -G -W -p other.pub -s other.key >/dev/null </dev/null
minisign -S -s other.key -m data.txt -x unknown.minisig >/dev/null

signify-openbsd -G -n -c 'signify' -p signify.pub -s signify.sec
signify-openbsd -S -s signify.sec -m data.txt -x data.signify
signify-openbsd -S -e -s signify.sec -m data.txt -x embedded.sig

# Downloads as publishers lay them out, signed with the keys above, for the window suite (which
# runs under Wine, where none of these tools runs). In <folder>/downloads, one folder each:
#   debian:   SHA512SUMS and its armoured detached signature SHA512SUMS.sign (RSA)
#   fedora:   a clear-signed CHECKSUM file of BSD tag lines (ECDSA P-256)
#   arch:     image.iso and its binary detached signature image.iso.sig (Ed25519)
#   openbsd:  SHA256.sig, signify's signature with the BSD tag lines after it
#   minisign: SHA256SUMS and SHA256SUMS.minisig
# and the primary keys' fingerprints in rsa.fpr, ec.fpr, ed.fpr.
mkdir -p downloads
for folder in debian fedora arch openbsd minisign; do
    mkdir -p "downloads/$folder"
    head -c 100000 /dev/urandom >"downloads/$folder/image.iso"
done
(
    cd downloads
    fpr_of "<rsa@example.org>" >rsa.fpr
    fpr_of "<ec@example.org>" >ec.fpr
    fpr_of "<ed@example.org>" >ed.fpr
    (cd debian && sha512sum image.iso >SHA512SUMS)
    gpg_batch -u "<rsa@example.org>" --detach-sign --armor -o debian/SHA512SUMS.sign debian/SHA512SUMS
    (cd fedora && sha256sum --tag image.iso >CHECKSUM.txt)
    gpg_batch -u "<ec@example.org>" --clearsign -o fedora/CHECKSUM fedora/CHECKSUM.txt
    rm fedora/CHECKSUM.txt
    gpg_batch -u "<ed@example.org>" --detach-sign -o arch/image.iso.sig arch/image.iso
    (cd openbsd && sha256sum --tag image.iso >SHA256)
    signify-openbsd -S -e -s ../signify.sec -m openbsd/SHA256 -x openbsd/SHA256.sig
    rm openbsd/SHA256
    (cd minisign && sha256sum image.iso >SHA256SUMS)
    minisign -S -s ../mini.key -m minisign/SHA256SUMS -x minisign/SHA256SUMS.minisig >/dev/null
)

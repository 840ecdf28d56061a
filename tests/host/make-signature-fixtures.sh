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

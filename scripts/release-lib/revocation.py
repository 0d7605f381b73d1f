"""Whether a signer's certificate, or an authority between it and the
root, was revoked, from certificate revocation lists read with asn1crypto:
the lists given, or else those the certificates' distribution points name,
fetched over HTTP within seconds. Revocation is told apart from validity:
a list that can't be had leaves revocation unchecked, never the signature
refused. A time-stamped signature outlives a revocation after its stamp:
the stamp shows it was made while the certificate still held."""
import time
from datetime import datetime, timezone
import urllib.request

from asn1crypto import crl, pem

from signatures import escape, key_signed, name_text, time_text

FETCH_SECONDS = 5
DIGESTS = {"sha1", "sha224", "sha256", "sha384", "sha512"}
MAX_LIST = 8 << 20
# A key revoked for these may have made anything, a time stamp of any time
# among it.
COMPROMISED = {"key compromise", "ca compromise", "aa compromise"}


class Lists:
    """Where revocation lists come from: FILES, when given, alone; else
    the distribution points, when NETWORK allows."""

    def __init__(self, files, network, work):
        self.given = [one for name in files for one in _read_lists(name)] if files else None
        self.network, self.work = network, work

    def for_certificate(self, certificate):
        """(the lists that may cover CERTIFICATE, why there are none)."""
        if self.given is not None:
            found = [one for one in self.given if one.issuer == certificate.issuer]
            return found, None if found else "no list given is of %s" % name_text(certificate.issuer)
        if not self.network:
            return [], "network use is turned off (-offline)"
        urls = [url for url in _distribution_points(certificate) if url.startswith("http://")]
        if not urls:
            return [], "%s names no HTTP distribution point" % name_text(certificate.subject)
        why = None
        for url in urls:
            try:
                return [_parse(_fetch(url))], None
            except (OSError, ValueError) as error:
                why = "the list at %s could not be had (%s)" % (escape(url), escape(str(error)))
        return [], why


def _distribution_points(certificate):
    urls = []
    for point in certificate.crl_distribution_points:
        try:
            urls.append(point.url or "")
        except ValueError:  # a name relative to the issuer, which no fetch can use
            continue
    return urls


def _read_lists(name):
    with open(name, "rb") as source:
        data = source.read(MAX_LIST)
    if pem.detect(data):
        return [_parse(der) for _, _, der in pem.unarmor(data, multiple=True)]
    return [_parse(data)]


def _parse(der):
    listed = crl.CertificateList.load(der)
    listed.native  # parsed through now, so a broken one fails here
    return listed


def _fetch(url):
    deadline = time.monotonic() + FETCH_SECONDS
    with urllib.request.urlopen(url, timeout=FETCH_SECONDS) as answer:
        data = b""
        while len(data) <= MAX_LIST:
            if time.monotonic() > deadline:
                raise OSError("no answer within %d seconds" % FETCH_SECONDS)
            chunk = answer.read(65536)
            if not chunk:
                return data
            data += chunk
    raise ValueError("larger than %d bytes" % MAX_LIST)


def _signed_by(listed, issuer, work):
    """Whether ISSUER's key signed the list LISTED. (openssl crl only
    prints a failed check, and exits 0.)"""
    try:
        digest = listed["signature_algorithm"].hash_algo
    except ValueError:  # a signature algorithm asn1crypto can't name
        return False
    return digest in DIGESTS and key_signed(issuer, digest, listed["tbs_cert_list"].dump(),
                                            listed["signature"].native, work)


def certificate_status(certificate, issuer, lists, stamped=None, stated_by_itself=False):
    """(revoked, words) for CERTIFICATE, which ISSUER issued, of a
    signature judged at STAMPED, its time stamp's time, or else now: a
    revocation after STAMPED leaves it unrevoked, and says so, unless the
    certificate made that stamp itself (STATED_BY_ITSELF) and was revoked
    as compromised."""
    found, why = lists.for_certificate(certificate)
    signed = [one for one in found if _signed_by(one, issuer, lists.work)]
    if not signed:
        return False, "revocation not checked: " + (why or "no list of %s is signed by its key"
                                                    % name_text(certificate.issuer))
    found = signed
    listed = max(found, key=lambda one: one["tbs_cert_list"]["this_update"].native)
    next_update = listed["tbs_cert_list"]["next_update"].native
    if next_update is not None and next_update < datetime.now(timezone.utc):
        # An old list says nothing of what was revoked since.
        return False, "revocation not checked: the newest list of %s expired on %s" % (
            name_text(listed.issuer), time_text(next_update))
    for entry in listed["tbs_cert_list"]["revoked_certificates"]:
        if entry["user_certificate"].native == certificate.serial_number:
            reason = entry.crl_reason_value
            reason = reason.native.replace("_", " ") if reason is not None else "no reason given"
            revoked_on = entry["revocation_date"].native
            words = "revoked on %s (%s)" % (time_text(revoked_on), reason)
            if stamped is not None and revoked_on > stamped and not (
                    stated_by_itself and reason in COMPROMISED):
                return False, words + ", after its time stamp of " + time_text(stamped)
            if stamped is not None and revoked_on > stamped:
                words += ", after the time its own stamp states, which a compromised key may state at will"
            return True, words
    return False, "not revoked (CRL of %s, %s)" % (name_text(listed.issuer),
                                                   time_text(listed["tbs_cert_list"]["this_update"].native))


def chain_status(chain, lists, stamped=None, stated_by_itself=False):
    """(revoked, words) for CHAIN, the signer's certificate first, of a
    signature judged at STAMPED, else now: the first revoked, else the first
    revoked after STAMPED, else the first left unchecked, else the signer's."""
    results = [certificate_status(certificate, issuer, lists, stamped, stated_by_itself)
               for certificate, issuer in zip(chain, chain[1:])]
    if not results:
        return False, "revocation not checked: the signer's certificate is its own authority"
    revoked = [result for result in results if result[0]]
    revoked_later = [result for result in results if result[1].startswith("revoked on")]
    unchecked = [result for result in results if result[1].startswith("revocation not checked")]
    return (revoked or revoked_later or unchecked or results)[0]

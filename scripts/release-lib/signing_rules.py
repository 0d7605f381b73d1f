"""The rules Windows holds a code signature and its time stamp to, checked
on the certificates as asn1crypto reads them: what the signer's key may
do, what its certificate and every authority above it are for, that the
signer is no authority itself, digests Windows still trusts, and that
each certificate was valid at the time the signature is judged at. Each
refusal names the rule and the certificate."""
from datetime import datetime, timezone

from signatures import escape, issued_by, name_text, time_text

DIGEST_NAMES = {"md5": "MD5", "sha1": "SHA-1", "sha224": "SHA-224", "sha256": "SHA-256",
                "sha384": "SHA-384", "sha512": "SHA-512"}
# Windows no longer trusts either for a program downloaded today.
WEAK_DIGESTS = {"md5", "sha1"}
PURPOSE_NAMES = {"code_signing": "code signing", "time_stamping": "time stamping"}
# A signer that holds it asks that its signatures end with its certificate,
# time stamp or not.
LIFETIME_SIGNING = "1.3.6.1.4.1.311.10.3.13"


def digest_name(algorithm):
    return DIGEST_NAMES.get(algorithm, escape(str(algorithm)))


def full_chain(used, trusted, work):
    """USED (the signer's certificate and the carried ones above it) and
    the trusted authority that issued the last, when none carried it."""
    top = used[-1]
    if top.self_issued:
        return used
    roots = [c for c in trusted if issued_by(top, c, work)]
    return used + roots[:1]


def key_usage_refusal(certificate):
    usage = certificate.key_usage_value
    if usage is not None and "digital_signature" not in usage.native:
        return "the key of %s may not sign: its key usage is %s, without digitalSignature" % (
            name_text(certificate.subject), ", ".join(sorted(usage.native)) or "empty")
    return None


def purpose_refusal(chain, purpose):
    """Why a certificate of CHAIN, where it names extended key usages,
    leaves PURPOSE out, or None. The signer's certificate must name it when
    it names any; time stamps need it named."""
    for index, certificate in enumerate(chain):
        usages = certificate.extended_key_usage_value
        if usages is None:
            if index == 0 and purpose == "time_stamping":
                return "%s names no extended key usage, where a time stamp's signer needs time stamping" \
                    % name_text(certificate.subject)
            continue
        if purpose not in usages.native and "any_extended_key_usage" not in usages.native:
            named = ", ".join(escape(str(u)) for u in usages.native)
            return "%s%s is not for %s: its extended key usage is %s" % (
                "" if index == 0 else "the authority ", name_text(certificate.subject),
                PURPOSE_NAMES[purpose], named or "empty")
    return None


def authority_refusal(certificate):
    constraints = certificate.basic_constraints_value
    if constraints is not None and constraints["ca"].native:
        return "%s is an authority's certificate, which may not sign programs" % name_text(certificate.subject)
    return None


def digests(signer, chain):
    """(group, what, algorithm) of each digest the signature rests on: the
    program's, the signer's, and those of the certificates' signatures, a
    self-signed root's own set aside (trust in it rests on its copy here)."""
    found = [("program", "the program digest", signer.file_digest[0])] if signer.file_digest else []
    found.append(("signer", "the signer's digest", signer.digest))
    for certificate in chain:
        if certificate is not chain[-1] or not certificate.self_issued:
            found.append(("certificates", "the digest of the signature on %s" % name_text(certificate.subject),
                          _hash_algorithm(certificate)))
    return found


def _hash_algorithm(certificate):
    try:
        return certificate.hash_algo
    except ValueError:  # a signature algorithm asn1crypto can't name
        return certificate["signature_algorithm"]["algorithm"].dotted


def digest_refusal(found):
    for _, what, algorithm in found:
        if algorithm in WEAK_DIGESTS:
            return "%s is %s, which Windows no longer trusts" % (what, digest_name(algorithm))
        if algorithm not in DIGEST_NAMES:
            return "%s is %s, which this check does not know" % (what, digest_name(algorithm))
    return None


def digest_words(found):
    """The digests in a few words: "digests: program SHA-256, signer
    SHA-256, certificates SHA-256"."""
    groups = {}
    for group, _, algorithm in found:
        names = groups.setdefault(group, [])
        if digest_name(algorithm) not in names:
            names.append(digest_name(algorithm))
    return "digests: " + ", ".join("%s %s" % (group, "/".join(names)) for group, names in groups.items())


def code_signer_refusal(chain):
    """Why CHAIN's first certificate may not sign a program, or None."""
    return key_usage_refusal(chain[0]) or purpose_refusal(chain, "code_signing") or authority_refusal(chain[0])


def time_stamper_refusal(chain):
    return key_usage_refusal(chain[0]) or purpose_refusal(chain, "time_stamping")


def lifetime_signing(certificate):
    usages = certificate.extended_key_usage_value
    return usages is not None and any(usage.dotted == LIFETIME_SIGNING for usage in usages)


def judged_at(certificate, stamped):
    """The time a signature by CERTIFICATE is judged at: STAMPED, its time
    stamp's time, unless CERTIFICATE holds lifetime signing; None for now."""
    return None if lifetime_signing(certificate) else stamped


def lifetime_words(certificate, stamped):
    """Why a time-stamped signature by CERTIFICATE is judged now, or ""."""
    if stamped is None or judged_at(certificate, stamped) is not None:
        return ""
    return "; its extended key usage holds lifetime signing (%s), so its time stamp does not extend it" \
        % LIFETIME_SIGNING


def validity_refusal(chain, stamped):
    """Why a certificate of CHAIN, the signer's first, was not valid at the
    time its signature is judged at (see judged_at), or None."""
    when = judged_at(chain[0], stamped)
    moment = when or datetime.now(timezone.utc)
    for index, certificate in enumerate(chain):
        validity = certificate["tbs_certificate"]["validity"]
        start, end = validity["not_before"].native, validity["not_after"].native
        if start <= moment <= end:
            continue
        whose = "its certificate" if index == 0 else \
            "the certificate of the authority " + name_text(certificate.subject)
        if when is not None:
            return "%s is valid from %s to %s, and its time stamp of %s is outside that" % (
                whose, time_text(start), time_text(end), time_text(when))
        if moment < start:
            return "%s is not valid until %s, and it is now %s%s" % (
                whose, time_text(start), time_text(moment), lifetime_words(chain[0], stamped))
        return "%s expired on %s%s" % (whose, time_text(end), lifetime_words(chain[0], stamped) or
                                       ", and no time stamp shows it signed before")
    return None

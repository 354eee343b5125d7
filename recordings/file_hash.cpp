/*
 * Works out SHA-256 digests of files and writes them as a digest list. FileSha256 reads a file in
 * 1 MiB pieces through an OpenSSL digest context and returns the digest as lowercase hex, or an
 * empty array with error set. Sha256ListLine formats one line in the layout sha256sum uses.
 * WriteHashList hashes each file in turn, naming it relative to base, and hands the whole list to
 * SaveOutput only when every file was read.
 */
#include "file_hash.h"

#include "output_target.h"
#include "saved_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace kv {

namespace {

constexpr qint64 kReadPiece = qint64{1} << 20;

// Returns false so it can be used in a return statement; error may be null.
bool Fail(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
    return false;
}

// OpenSSL's SHA-256 uses the processor's SHA instructions where it has them:
// four times the speed of Qt's portable code, which mattered for a clip's
// recordings of several hundred megabytes.
struct DigestFree {
    // Lets unique_ptr free the context on every return path.
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QByteArray FileSha256(const QString& path, QString* error, const OperationControl* control) {
    const QFileInfo kind(path);
    // A missing path passes this check and then fails at open with the system's message.
    if (kind.exists() && !kind.isFile()) {
        // A FIFO would wait for a writer, a device would never end.
        Fail(error, QStringLiteral("cannot read %1: not a regular file").arg(path));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return {};
    }
    const std::unique_ptr<EVP_MD_CTX, DigestFree> hash(EVP_MD_CTX_new());
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) {
        Fail(error, QStringLiteral("cannot work out the SHA-256 of %1").arg(path));
        return {};
    }
    std::vector<char> piece(static_cast<std::size_t>(kReadPiece));
    for (;;) {
        // Cancel is checked before each 1 MiB read, so even a large file stops within one piece.
        if (control && control->Cancelled()) {
            Fail(error, QStringLiteral("cancelled"));
            return {};
        }
        const qint64 got = file.read(piece.data(), kReadPiece);
        if (got < 0) {
            Fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            return {};
        }
        if (got == 0) {
            break;
        }
        EVP_DigestUpdate(hash.get(), piece.data(), static_cast<std::size_t>(got));
    }
    if (file.error() != QFileDevice::NoError) {
        Fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(hash.get(), digest, &length) != 1) {
        Fail(error, QStringLiteral("cannot work out the SHA-256 of %1").arg(path));
        return {};
    }
    // SHA-256 gives 32 bytes, which toHex writes as 64 lowercase hex digits.
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length))
        .toHex();
}

// A plain name gives "digest  name" and a newline, with two spaces. A name holding a backslash, CR
// or LF has those escaped, and the line starts with a backslash: a, newline, b becomes a,
// backslash, n, b. Backslashes are doubled first so that the escapes added after them are not
// doubled again.
QByteArray Sha256ListLine(const QByteArray& hexDigest, const QString& name) {
    QByteArray encoded = QFile::encodeName(name);
    if (!encoded.contains('\\') && !encoded.contains('\n') && !encoded.contains('\r')) {
        return hexDigest + "  " + encoded + '\n';
    }
    encoded.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
    return '\\' + hexDigest + "  " + encoded + '\n';
}

OperationResult WriteHashList(const QStringList& files, const QString& base, const QString& target,
                              const OperationControl* control, HashListReport* report) {
    HashListReport local;
    // report may be null; a local report then collects the same fields.
    HashListReport& r = report ? *report : local;
    r = HashListReport{};
    // The target is checked against the input files before anything is read.
    if (const TargetCheck check = CheckOutputTarget(target, files, OutputRole::Other);
        check.refusal != TargetRefusal::None) {
        r.error = check.message;
        return kOperationFailed;
    }
    const QDir root(QFileInfo(base).absoluteFilePath());
    bool cancelled = false;
    QString readError;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (control && control->Cancelled()) {
            cancelled = true;
            break;
        }
        const QByteArray digest = FileSha256(files[i], &readError, control);
        // An empty digest means a failed or cancelled read; control is asked again to tell which.
        // Either way the loop stops at the first such file.
        if (digest.isEmpty()) {
            cancelled = control && control->Cancelled();
            break;
        }
        r.list +=
            Sha256ListLine(digest, root.relativeFilePath(QFileInfo(files[i]).absoluteFilePath()));
        r.bytes += QFile(files[i]).size();
        ++r.files;
        if (control) {
            control->Progress(i + 1, files.size());
        }
    }
    if (cancelled) {
        return kOperationCancelled;
    }
    // Fewer files than asked for, without a cancel, means a read failed; readError holds that
    // file's message, and nothing is saved. An empty files list passes and saves an empty list.
    if (r.files != files.size()) {
        r.error = readError;
        return kOperationFailed;
    }
    const bool saved = SaveOutput(
        target, [&](QIODevice& out) { return out.write(r.list) == r.list.size(); }, &r.error);
    return saved ? kOperationDone : kOperationFailed;
}

} // namespace kv

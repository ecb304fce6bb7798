/*
 * Defines the session's error and maps whatever an operation threw to it. ErrorOf rethrows the
 * stored exception and lets the catch clauses sort it by type; for a port that would not open,
 * KindOf turns the cause into the kind.
 */
#include "session/Error.h"

#include "backup/IncompleteBackup.h"
#include "link/Line.h"
#include "platform/Cancel.h"
#include "platform/Files.h"

namespace kalix::session {

// The base class is initialised first and copies the text, so moving it into the member afterwards
// is fine.
Error::Error(ErrorKind kind, std::string text, bool framed, std::string systemText)
    : std::runtime_error(text),
      kind_(kind),
      text_(std::move(text)),
      framed_(framed),
      systemText_(std::move(systemText)) {}

void Refuse(const std::string& text, ErrorKind kind) {
    throw Error(kind, text);
}

namespace {

ErrorKind KindOf(PortOpenFailed::Cause cause) {
    using Cause = PortOpenFailed::Cause;
    switch (cause) {
        case Cause::NoSuchPort:
            return ErrorKind::NoSuchPort;
        case Cause::AccessDenied:
            return ErrorKind::NoPermission;
        case Cause::Busy:
            return ErrorKind::PortBusy;
        case Cause::NotASerialLine:
            return ErrorKind::NotASerialLine;
        case Cause::NoAnswer:
            return ErrorKind::NoAnswer;
        case Cause::Other:
            break;
    }
    return ErrorKind::Other;
}

}  // namespace

// The pointer must hold an exception, as it is rethrown. Handlers are tried from the top, so a
// derived type has to stand above its base: Error is itself a std::exception and would lose its
// kind if that clause came first.
Error ErrorOf(const std::exception_ptr& raised) {
    try {
        std::rethrow_exception(raised);
    } catch (const Error& e) {
        // Already in the session's terms: kind, frame and system text are kept.
        return e;
    } catch (const platform::OperationCancelled&) {
        return Error(ErrorKind::Cancelled, "Cancelled", false);
    } catch (const PortOpenFailed& e) {
        return Error(KindOf(e.WhatFailed()), e.Plain(), e.Framed(), e.SystemText());
    } catch (const LineLost& e) {
        return Error(ErrorKind::LineLost, e.Plain(), e.Framed());
    } catch (const backup::TIncompleteBackup& e) {
        return Error(ErrorKind::Incomplete, e.Plain(), e.Framed());
    } catch (const ConnectionFailed& e) {
        return Error(ErrorKind::Connection, e.Plain(), e.Framed());
    } catch (const Exception& e) {
        return Error(ErrorKind::Other, e.Plain(), e.Framed());
    } catch (const platform::FileError& e) {
        return Error(ErrorKind::PcFile, e.what(), true);
    } catch (const std::exception& e) {
        return Error(ErrorKind::Other, e.what(), false);
    } catch (...) {
        return Error(ErrorKind::Other, "Unknown failure", false);
    }
}

}  // namespace kalix::session

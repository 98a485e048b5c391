#pragma once
#include "main/Arguments.hpp"
#include "main/ledger/CurveLedger.hpp"

#include <exception>
#include <memory>
#include <string>

namespace tool {

// Where the ledger lies when the plug-in names none, and how a command opens it.
namespace LedgerLocation {

inline constexpr const char* fileName = "SorvaneLightroom-ledger.sqlite";

// The product folder under Application Support (created here, a failure
// ignored) with the ledger file in it.
std::string defaultLedgerPath();

// The ledger named by --ledger (taken out of the arguments here) or the
// default one. Throws CommandFailure "could not open the ledger at ...".
std::unique_ptr<CurveLedger> openLedger(Arguments& arguments);
// The same for a command that records: a ledger written by a newer tool is
// refused before anything is done ("the ledger at ... was written by a newer
// version of sorvane-lr ..."), so nothing half-done is left behind.
std::unique_ptr<CurveLedger> openLedgerForWriting(Arguments& arguments);

// Why a ledger could not be opened, told in the user's terms: what happened and
// what to do, with the database's own text last, in brackets.
std::string openingFailure(const std::exception& error);

}  // namespace LedgerLocation
}  // namespace tool

#pragma once
// The wire format of the results of units between the processes of an MPI job: a UnitResult
// (or a failure alone) as bytes, written little-endian through common/bytes.hpp.
#include <string>

#include "common/failure.hpp"
#include "driver/units.hpp"

namespace tirax {

// The bytes of a result, to be sent to the process that writes it, and back; a failure travels
// as its description. deserialize throws TiraxError on bytes it cannot read.
std::string serialize(const UnitResult& r);
UnitResult deserialize(const std::string& bytes);
// The same for a failure alone (of a process outside its units).
std::string serialize(const Failure& f);
Failure deserialize_failure(const std::string& bytes);

}  // namespace tirax

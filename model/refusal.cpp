/*
 * Composes refusals as a mnemonic and a sentence, the argument checks sharing one prefix helper;
 * only FailureOrInterrupt looks at outside state, the pending stop request.
 */
#include "model/refusal.h"

#include "platform/interrupt.h"

namespace {

std::string input(int position)
{
    return position == kOnlyInput ? "Input" : "Input[" + std::to_string(position) + "]";
}

}  // namespace

Refusal RefusalOf(const char* mnemonic, const std::string& message)
{
    // For a message that is empty or all newlines the search yields npos, and npos + 1 wraps to 0,
    // so the text comes out empty.
    return {mnemonic, message.substr(0, message.find_last_not_of('\n') + 1)};
}

Refusal InputNotStructure(int position) { return {"InputNotStruc", input(position) + " must be a structure."}; }

Refusal InputNotSingleStructure(int position)
{
    return {"InputNotStruc", input(position) + " must be a structure with one element."};
}

Refusal InputNotNumber(int position) { return {"InputNotDouble", input(position) + " must be a number."}; }

Refusal InputNotRealScalar(int position) { return {"InputNotScalar", input(position) + " must be a real scalar."}; }

Refusal ParametersUnreadable() { return {"ReadParms", "Error reading parameters."}; }

Refusal FailureOrInterrupt(const Refusal& failure)
{
    if (!interrupt::pending()) return failure;
    return {"Interrupted", "Interrupted by the user; every array of the call is released and no result is returned."};
}

// The parameter registry.
#include "pluginUtils.h"

#include <stdexcept>

std::map<int, int> paramIdToIndex;

void clearParams()
{
    paramIdToIndex.clear();
}

void addParam(int id)
{
    const int index = static_cast<int>(paramIdToIndex.size()) + 1;
    paramIdToIndex[id] = index;
}

int getParamIndexFromId(int id)
{
    const auto found = paramIdToIndex.find(id);
    return found == paramIdToIndex.end() ? 0 : found->second;
}

void verifyNumParams(int numParams)
{
    if (static_cast<long>(paramIdToIndex.size()) != static_cast<long>(numParams) - 1) {
        throw std::logic_error(
            "Reported parameter count does not match actual parameter count. This would lead to incorrect values.");
    }
}

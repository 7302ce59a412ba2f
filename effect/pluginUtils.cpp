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
    addParamTo(paramIdToIndex, id);
}

void addParamTo(std::map<int, int>& registry, int id)
{
    // The index is the table's size before this id plus one. A repeated id keeps one entry but
    // moves to the new index: ids 7, 9, 7 give 7 -> 3 and 9 -> 2.
    const int index = static_cast<int>(registry.size()) + 1;
    registry[id] = index;
}

void publishParams(const std::map<int, int>& registry)
{
    if (registry != paramIdToIndex)
        paramIdToIndex = registry;
}

int getParamIndexFromId(int id)
{
    const auto found = paramIdToIndex.find(id);
    return found == paramIdToIndex.end() ? 0 : found->second;
}

void verifyNumParams(int numParams)
{
    // A numParams of 0 asks for -1 ids, which no table size can equal, so it always throws.
    if (static_cast<long>(paramIdToIndex.size()) != static_cast<long>(numParams) - 1) {
        throw std::logic_error(
            "Reported parameter count does not match actual parameter count. This would lead to incorrect values.");
    }
}

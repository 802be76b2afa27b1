#include "queries/forms/QueriesModule.h"

#include "core/WindowRegistry.h"

void RegisterQueries()
{
}

#pragma once
// Registers the query windows (money in and out, partner accounts, documents) with the window registry.
void RegisterQueries();

#pragma once
// Moving rows between datasets and persisted recordsets.
#include "platform/db/Dataset.h"
#include "platform/files/RecordSet.h"

namespace files {

// Every shown row of the dataset, with field kinds taken from the dataset's fields.
RecordSet toRecordSet(db::Dataset &dataset);

// Appends every row of the record set to the dataset (posted, pending until its updateBatch):
// each field whose name the dataset also has is copied, other fields are ignored.
void appendRecords(const RecordSet &records, db::Dataset &target);

} // namespace files

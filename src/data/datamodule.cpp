/*
 * Hands the parent to QObject, so that the parent owns the module.
 */
#include "data/datamodule.h"

namespace kovra::data {

DataModule::DataModule(QObject* parent) : QObject(parent) {}

DataModule::~DataModule() = default;

} // namespace kovra::data

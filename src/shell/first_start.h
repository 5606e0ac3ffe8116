#pragma once
// The first start of an installed station for a user: the per-user config folder, made
// when it is missing, with a commented plc.ini template when it holds no plc.ini. The
// template names every key with the sample's devices, each line commented out, so that the
// station reaches no PLC until an engineer has filled it in. An existing file is never
// replaced, not even one the station cannot read.
#include <QString>

namespace tolvar {

// `config_folder`: ".../Brenvik/Tolvar/config". What was made, or why not, goes to the
// diagnostic output; nothing here stops the station.
void prepare_user_config(const QString& config_folder);

// The template: `sample` (a plc.ini) with every line that is not blank or a comment
// commented out, under a header saying what it is.
QByteArray plc_ini_template(const QByteArray& sample);

} // namespace tolvar

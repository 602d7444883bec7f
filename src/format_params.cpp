#include "format_params.h"

#include <cmath>

#include "par_enum.h"

namespace {

// Stable identifiers of the parameters, in index order: the names in lower case with every
// other character an underscore; "#" of a sharp note is "s" (scale1/C# is scale1_cs).
constexpr const char* kSymbols[kNumCorrectorParams] = {
    "ratio",
    "calibration",
    "smoothing",
    "inhibit",
    "select_scale",
    "scale1",
    "scale2",
    "key",
    "midi_channel",
    "scale1_c",
    "scale1_cs",
    "scale1_d",
    "scale1_ds",
    "scale1_e",
    "scale1_f",
    "scale1_fs",
    "scale1_g",
    "scale1_gs",
    "scale1_a",
    "scale1_as",
    "scale1_b",
    "scale2_c",
    "scale2_cs",
    "scale2_d",
    "scale2_ds",
    "scale2_e",
    "scale2_f",
    "scale2_fs",
    "scale2_g",
    "scale2_gs",
    "scale2_a",
    "scale2_as",
    "scale2_b",
    "inhibit_hotkey",
    "toggle_hotkey",
};

class CorrectorParameterModel final : public vst2::ParameterModel {
public:
    CorrectorParameterModel() {
        for (int i = 0; i < kNumCorrectorParams; ++i) {
            const ParamDescriptor& row = kCorrectorParams[i];
            const bool stepped = row.kind == kInteger || row.kind == kEnumerated;
            rows_[i] = vst2::ParameterInfo{
                row.name,
                kSymbols[i],
                row.label != nullptr ? row.label : "",
                row.minValue,
                row.maxValue,
                row.defaultValue,
                stepped ? static_cast<int32_t>(row.maxValue - row.minValue) : 0,
                row.enumNames == kOffOnNames,
                row.kind == kEnumerated ? row.enumNames : nullptr,
            };
        }
    }

    int32_t count() const override { return kNumCorrectorParams; }
    const vst2::ParameterInfo& info(int32_t index) const override { return rows_[clampIndex(index)]; }

    float toPlain(int32_t index, float normalized) const override {
        if (!valid(index)) return 0.0f;
        return kCorrectorParams[index].toPlain(normalized);
    }
    float toNormalized(int32_t index, float plain) const override {
        if (!valid(index)) return 0.0f;
        if (std::isnan(plain)) return 0.0f;
        return kCorrectorParams[index].toNormalized(plain);
    }
    bool format(int32_t index, float normalized, char* text, size_t size) const override {
        if (text == nullptr || size == 0) return false;
        text[0] = 0;
        if (!valid(index)) return false;
        kCorrectorParams[index].formatDisplay(normalized, text, size);
        return true;
    }
    bool parse(int32_t index, const char* text, float& normalized) const override {
        return valid(index) && kCorrectorParams[index].parseDisplay(text, normalized);
    }

private:
    static bool valid(int32_t index) { return index >= 0 && index < kNumCorrectorParams; }
    static int32_t clampIndex(int32_t index) {
        return index < 0 ? 0 : index >= kNumCorrectorParams ? kNumCorrectorParams - 1
                                                            : index;
    }
    vst2::ParameterInfo rows_[kNumCorrectorParams];
};

}  // namespace

const vst2::ParameterModel& cantorixParameters() {
    static const CorrectorParameterModel model;
    return model;
}

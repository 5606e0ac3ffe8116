pragma Singleton
import QtQuick

// Material Design Icons glyphs by name.
QtObject {
    readonly property var codepoints: ({
        "alert": 0xF026,
        "alert-circle": 0xF028,
        "arrow-left": 0xF04D,
        "check": 0xF12C,
        "checkbox-blank-circle": 0xF12F,
        "checkbox-blank-circle-outline": 0xF130,
        "close": 0xF156,
        "eye": 0xF208,
        "eye-off": 0xF209,
        "format-list-bulleted": 0xF279,
        "history": 0xF2DA,
        "magnify": 0xF349,
        "minus-circle": 0xF376,
        "plus-circle": 0xF417,
        "settings": 0xF493,
        "translate": 0xF5CA
    })
    function glyph(name) {
        const code = codepoints[name]
        return code === undefined ? "" : String.fromCodePoint(code)
    }
}

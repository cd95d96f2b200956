/*
 * Decides from the text of one cell whether it reads as a column heading, a language code or a
 * part of speech. Each public test first brings the cell to one normal form, then looks that form
 * up whole, either in a short word list by linear search or in a sorted table of hashes made at
 * build time. Nothing is kept between calls, so the tests may be asked in any order. The hash
 * tables only work while the folding and hashing here match those of the script that made them.
 */
#include "material/column_names.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "material/language_names_table.h"  // made at build time by column_names_table.py
#include "pack/utf8.h"

namespace {

// Headers of a column that numbers the rows.
constexpr std::string_view kIndexWords[] = {
    "no", "no.", "nr", "nr.", "#", "n°", "nº", "№", "num", "num.", "number", "index", "id", "nummer", "numéro",
    "número", "numero", "番号", "序号", "번호", "номер", "رقم",
};

// Headers of a column of parts of speech.
constexpr std::string_view kPartOfSpeechWords[] = {
    "part of speech", "pos", "type", "word type", "word class", "class", "category", "wortart", "classe",
    "catégorie", "categoría", "categoria", "tipo", "品詞", "词性", "詞性", "품사", "часть речи",
};

// Parts of speech as lists write them in such a column.
constexpr std::string_view kPartsOfSpeech[] = {
    "noun", "nouns", "n", "n.", "verb", "verbs", "v", "v.", "vt", "vi", "vt.", "vi.", "adjective", "adj", "adj.",
    "adverb", "adv", "adv.", "pronoun", "pron", "pron.", "preposition", "prep", "prep.", "conjunction", "conj",
    "conj.", "interjection", "interj", "interj.", "article", "art.", "determiner", "det.", "numeral", "num.",
    "particle", "phrase", "expression", "idiom", "proper noun", "phrasal verb", "auxiliary", "modal verb",
    "m", "f", "nm", "nf", "nom", "verbe", "adjectif", "adverbe", "substantiv", "nomen", "adjektiv", "sustantivo",
    "verbo", "adjetivo", "adverbio", "sostantivo", "aggettivo", "avverbio", "名詞", "動詞", "形容詞", "副詞", "名词",
    "动词", "形容词", "副词", "명사", "동사", "형용사", "부사", "существительное", "глагол", "прилагательное",
    "наречие",
};

// Column words in the ten most-learned languages.
constexpr std::string_view kPictureWords[] = {
    "picture", "image", "images", "pictures", "photo", "img", "bild", "bilder", "imagen", "imagem", "immagine",
    "foto", "画像", "絵", "写真", "图片", "圖片", "그림", "이미지", "изображение", "картинка", "صورة", "चित्र",
};

// Order is free and a repeated word does no harm ("definition" stands under English and German),
// since the list is scanned from the start.
constexpr std::string_view kColumnWords[] = {
    // English
    "word", "words", "translation", "meaning", "term", "terms", "definition", "front", "back", "example",
    "examples", "question", "answer", "text", "string #1", "string #2", "string 1", "string 2", "vocabulary",
    "reading", "kanji", "hanzi", "pinyin", "romaji", "hiragana", "katakana", "furigana", "sentence", "note",
    "notes", "part of speech", "gender", "audio", "sound", "hint", "extra", "back extra", "expression", "phrase",
    "source", "target", "q", "a", "front side", "back side", "language", "native", "foreign", "prompt", "clue",
    "key", "value", "picture word", "image word",
    // German
    "wort", "wörter", "vokabel", "vokabeln", "übersetzung", "bedeutung", "begriff", "definition", "vorderseite",
    "rückseite", "beispiel", "beispielsatz", "frage", "antwort", "satz", "wortart",
    // French
    "mot", "mots", "traduction", "sens", "signification", "terme", "définition", "recto", "verso", "exemple",
    "réponse", "phrase", "vocabulaire",
    // Spanish
    "palabra", "palabras", "traducción", "significado", "término", "definición", "anverso", "reverso",
    "ejemplo", "pregunta", "respuesta", "frase", "vocabulario",
    // Italian
    "parola", "parole", "traduzione", "significato", "termine", "definizione", "fronte", "retro", "esempio",
    "domanda", "risposta",
    // Portuguese
    "palavra", "palavras", "tradução", "significado", "termo", "definição", "frente", "verso", "exemplo",
    "resposta",
    // Japanese
    "単語", "言葉", "語彙", "翻訳", "意味", "用語", "定義", "表", "裏", "例文", "例", "読み", "漢字", "質問", "答え",
    // Chinese
    "单词", "單詞", "词语", "詞語", "翻译", "翻譯", "意思", "含义", "术语", "術語", "正面", "背面", "例句", "拼音",
    // Korean
    "단어", "번역", "의미", "뜻", "용어", "정의", "앞면", "뒷면", "예문", "예시",
    // Russian
    "слово", "слова", "перевод", "значение", "термин", "определение", "лицевая сторона", "оборот", "пример",
    // Arabic
    "كلمة", "ترجمة", "معنى", "مصطلح", "تعريف", "مثال",
};

// The cell as the table holds names: blanks at its ends and a closing colon
// dropped, runs of blanks as one space, letters folded as the table's maker
// folds them (lower case, and the letters it writes alike).
std::string Folded(std::string_view cell) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < cell.size();) {
    char32_t c;
    // A cell that does not decode is given back as it came, not half folded.
    if (!TakeUtf8(cell, i, c)) return std::string(cell);
    if (c == ' ' || c == '\t' || c == 0xA0) {
      // A blank is only noted here and written before the next letter, so leading and trailing
      // ones vanish: "  English   Word " gives "english word".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    // The binary search needs kFoldedLetters sorted by the first letter of each entry. It stops at
    // the first entry not below c, which may be another letter, hence the equality test before c
    // is replaced.
    const auto* fold = std::lower_bound(std::begin(kFoldedLetters), std::end(kFoldedLetters), c,
                                        [](const char32_t(&entry)[2], char32_t key) { return entry[0] < key; });
    if (fold != std::end(kFoldedLetters) && (*fold)[0] == c) c = (*fold)[1];
    AppendUtf8(out, c);
  }
  // The colon goes first, because it may uncover a space: "Word :" becomes "word " and then
  // "word". Only one colon is dropped.
  if (out.ends_with(':')) out.pop_back();
  while (out.ends_with(' ')) out.pop_back();
  return out;
}

// The table maker's hash of a folded name (32-bit FNV-1a of its UTF-8).
std::uint32_t NameHash(std::string_view folded) {
  std::uint32_t h = 0x811C9DC5u;
  // The cast keeps bytes above 0x7F from being sign-extended where char is signed, which would
  // change the hash of any non-ASCII name.
  for (char c : folded) h = (h ^ static_cast<unsigned char>(c)) * 0x01000193u;
  return h;
}

// The table must be in ascending order. Only hashes are compared, never the names themselves.
template <std::size_t N>
bool Hashed(const std::uint32_t (&table)[N], std::string_view folded) {
  return std::binary_search(std::begin(table), std::end(table), NameHash(folded));
}

// A language's name, or "<language> word" and the like.
bool IsLanguageName(std::string_view folded) {
  if (Hashed(kLanguageNameHashes, folded)) return true;
  // One ending at most is taken off, and something must remain before it: "english words" fails on
  // " word", matches " words" and is looked up as "english".
  for (std::string_view column : {" word", " words", " translation", " meaning", " term", " terms", " phrase",
                                  " sentence", " text", " version"})
    if (folded.size() > column.size() && folded.ends_with(column) &&
        Hashed(kLanguageNameHashes, folded.substr(0, folded.size() - column.size())))
      return true;
  return false;
}

template <std::size_t N>
bool In(const std::string_view (&table)[N], const std::string& word) {
  return std::find(std::begin(table), std::end(table), word) != std::end(table);
}

}  // namespace

bool IsPictureColumnName(std::string_view cell) { return In(kPictureWords, Folded(cell)); }

// The length is counted in bytes after folding, so "EN" and "fra:" get as far as the table, while
// "english" is turned away before it is hashed.
bool IsLanguageCode(std::string_view cell) {
  const std::string word = Folded(cell);
  return (word.size() == 2 || word.size() == 3) && Hashed(kLanguageCodeHashes, word);
}

// An empty cell is refused before its hash could be looked up. The index list is not consulted, so
// "No." is false here, but "Wortart" stands in both kColumnWords and kPartOfSpeechWords and passes
// both tests.
bool IsColumnName(std::string_view cell) {
  const std::string word = Folded(cell);
  return !word.empty() &&
         (In(kColumnWords, word) || In(kPictureWords, word) || IsLanguageName(word));
}

// Folding keeps a final full stop, which is why "no" and "no." are both listed; "No:" needs no
// entry of its own.
bool IsIndexColumnName(std::string_view cell) { return In(kIndexWords, Folded(cell)); }

bool IsPartOfSpeechColumnName(std::string_view cell) { return In(kPartOfSpeechWords, Folded(cell)); }

// The whole cell must match, so "noun, verb" does not. Some entries are headings too: "phrase"
// also satisfies IsColumnName, and "num." IsIndexColumnName.
bool IsPartOfSpeech(std::string_view cell) { return In(kPartsOfSpeech, Folded(cell)); }

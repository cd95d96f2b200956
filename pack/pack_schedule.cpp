/*
 * Keeps the review facts of a pack's cards as plain text beside the pack, reads them back, and
 * uses them to count the due cards and to reorder a round. Decoding accepts a text only for the
 * pair key the caller passes, so the facts are not applied to changed pairs. DaysOverdue is the
 * one test of being due: DueToday counts by it and PutDueFirst ranks by it, so the count and the
 * order agree. Both need the same creation time and clock in Unix seconds.
 */
#include "pack/pack_schedule.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr const char* kFirstLine = "tovik-schedule 1";
constexpr std::int64_t kDaySeconds = 86400;

// The collection's day number at now: whole days since its creation, as
// the collection counts them (its creation lies at its day's rollover).
std::int64_t DayNumber(std::int64_t created, std::int64_t now) {
  const std::int64_t since = now - created;
  // Rounds down on both sides of zero; plain division would put the day before the creation in day
  // 0 too. One second before it gives -((1 + 86399) / 86400) = -1.
  return since >= 0 ? since / kDaySeconds : -((-since + kDaySeconds - 1) / kDaySeconds);
}

}  // namespace

std::string ScheduleFileFor(const std::string& packPath) {
  const std::size_t separator = packPath.find_last_of("/\\");
  const std::size_t dot = packPath.rfind('.');
  // The dot must lie in the last part of the path: dir.x/pack becomes dir.x/pack.due. In a/.pac
  // the dot starts the name, so the result is a/.pac.due.
  const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator + 1);
  return (hasExtension ? packPath.substr(0, dot) : packPath) + ".due";
}

std::string EncodeSchedule(std::uint64_t pairsKey, const PackSchedule& schedule) {
  std::ostringstream out;
  out << kFirstLine << '\n' << "pairs " << std::hex << pairsKey << std::dec << '\n';
  out << "created " << schedule.created << '\n';
  if (!schedule.source.path.empty())
    out << "source " << schedule.source.size << ' ' << schedule.source.time << ' ' << schedule.source.modified << ' '
        << schedule.source.path << '\n';
  // The deck line depends on the source line, since DecodeSchedule looks for it only after one.
  if (!schedule.source.path.empty() && !schedule.source.deck.empty()) out << "deck " << schedule.source.deck << '\n';
  for (const auto& [pair, card] : schedule.pairs)
    out << pair << ' ' << card.queue << ' ' << card.type << ' ' << card.due << ' ' << card.interval << ' '
        << card.lapses << ' ' << card.modified << '\n';
  out << "end\n";  // a file cut short lacks it
  return out.str();
}

std::optional<PackSchedule> DecodeSchedule(const std::string& text, std::uint64_t pairsKey) {
  std::istringstream in(text);
  std::string line, word;
  if (!std::getline(in, line) || line != kFirstLine) return std::nullopt;
  std::uint64_t key = 0;
  // The key is in hexadecimal; std::dec switches the stream back for the decimal numbers that
  // follow.
  if (!(in >> word >> std::hex >> key >> std::dec) || word != "pairs" || key != pairsKey) return std::nullopt;
  PackSchedule schedule;
  if (!(in >> word >> schedule.created) || word != "created") return std::nullopt;
  in >> std::ws;
  // One character tells the optional line apart, because card lines start with a digit and the
  // closing line with 'e'.
  if (in.peek() == 's') {
    CollectionSource& source = schedule.source;
    if (!(in >> word >> source.size >> source.time >> source.modified) || word != "source") return std::nullopt;
    in.get();  // the blank before the path, which runs to the line's end
    if (!std::getline(in, source.path) || source.path.empty()) return std::nullopt;
    in >> std::ws;
    if (in.peek() == 'd') {
      // The deck's name runs to the line's end, blanks and all.
      if (!(in >> word) || word != "deck" || in.get() != ' ' || !std::getline(in, source.deck) || source.deck.empty())
        return std::nullopt;
    }
  }
  CardFacts card;
  while (in >> word && word != "end") {
    int pair = 0;
    std::istringstream number(word);
    if (!(number >> pair) || pair < 1 ||
        !(in >> card.queue >> card.type >> card.due >> card.interval >> card.lapses >> card.modified))
      return std::nullopt;
    // A pair listed twice keeps the facts of its later line.
    schedule.pairs[pair] = card;
  }
  // Words after "end" are refused as well as a text that lacks it.
  if (word != "end" || (in >> word)) return std::nullopt;
  return schedule;
}

std::optional<PackSchedule> LoadSchedule(FileSystem& files, const std::string& packPath, std::uint64_t pairsKey) {
  Bytes bytes;
  if (files.ReadAll(ScheduleFileFor(packPath), bytes) != FileCause::none) return std::nullopt;
  return DecodeSchedule(std::string(bytes.begin(), bytes.end()), pairsKey);
}

std::optional<double> DaysOverdue(const CardFacts& card, std::int64_t created, std::int64_t now) {
  const std::int64_t today = DayNumber(created, now);
  if (card.queue == 1) {
    // A learning card's due is a moment: due today when it falls before
    // the day's end.
    const std::int64_t dayEnd = created + (today + 1) * kDaySeconds;
    if (card.due >= dayEnd) return std::nullopt;
    // A card due later today would come out negative and is raised to 0. With created 0 and now
    // 90000, today is 1 and the day ends at 172800: due 172000 gives 0, due 46800 gives 0.5.
    return std::max<double>(0, static_cast<double>(now - card.due) / kDaySeconds);
  }
  if (card.queue == 2 || card.queue == 3) {
    // Both are day numbers: on day 10, due 8 gives 2 and due 11 gives nothing.
    if (card.due > today) return std::nullopt;
    return static_cast<double>(today - card.due);
  }
  return std::nullopt;
}

int DueToday(const PackSchedule& schedule, std::int64_t now) {
  int due = 0;
  for (const auto& [pair, card] : schedule.pairs) due += DaysOverdue(card, schedule.created, now).has_value();
  return due;
}

void PutDueFirst(std::vector<int>& order, std::size_t from, const PackSchedule& schedule, std::int64_t now) {
  if (from >= order.size()) return;
  // 0: due, 1: lapsed, 2: the rest; then within the rank its own order.
  struct Place {
    int rank;
    double key;
    std::size_t position;
  };
  std::vector<Place> places;
  places.reserve(order.size() - from);
  for (std::size_t position = from; position < order.size(); ++position) {
    Place place{2, 0, position};
    if (auto card = schedule.pairs.find(order[position]); card != schedule.pairs.end()) {
      // Being due is tested before lapses, so a lapsed card that is also due ranks with the due
      // ones.
      if (std::optional<double> overdue = DaysOverdue(card->second, schedule.created, now)) {
        // Negated so that an ascending sort puts the largest first: 3 days overdue becomes -3,
        // ahead of -1. The lapsed rank treats its change time the same way.
        place = {0, -*overdue, position};
      } else if (card->second.lapses > 0) {
        place = {1, -static_cast<double>(card->second.modified), position};
      }
    }
    places.push_back(place);
  }
  std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    // Keys are not compared in rank 2, so those pairs tie and the stable sort leaves them in the
    // round's order.
    return a.rank != b.rank ? a.rank < b.rank : a.rank < 2 && a.key < b.key;
  });
  std::vector<int> reordered;
  reordered.reserve(places.size());
  // Built apart because each position refers to order as it was; writing into order directly would
  // overwrite entries still to be read.
  for (const Place& place : places) reordered.push_back(order[place.position]);
  std::copy(reordered.begin(), reordered.end(), order.begin() + static_cast<std::ptrdiff_t>(from));
}

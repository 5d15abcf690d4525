// The application's user guide, in Vietnamese and English, and the call that
// hands it to the program so that the assistant can answer questions about
// using the application (its guide tool reads these articles). Each article
// is one short, true text about one task. The two languages share article
// ids and group order; `search` holds extra keywords, including the other
// language's words and unaccented spellings, so that a question typed
// either way finds the article.
//
// The page sends the guide at start and again when its language changes:
// Vietnamese articles for "vi", English ones for every other interface
// language (the index then says which language the guide is written in).
const GROUPS = {
  vi: {
    links: "Kết nối thiết bị",
    map: "Bản đồ và lịch sử tàu",
    spots: "Ngư trường đã lưu",
    zones: "Vùng đánh bắt",
    assistant: "Trợ lý AI",
  },
  en: {
    links: "Connecting instruments",
    map: "Map and vessel history",
    spots: "Saved fishing spots",
    zones: "Fishing zones",
    assistant: "AI assistant",
  },
};

// [id, group key, {vi: [title, summary, body, search], en: [...]}]
const ARTICLES = [
  ["links-connect", "links", {
    vi: [
      "Kết nối máy thu AIS và GPS",
      "Ứng dụng nhận câu NMEA 0183 từ máy AIS và GPS qua UDP, TCP, gpsd hoặc cổng nối tiếp (USB, Bluetooth).",
      "Ứng dụng chỉ nghe thiết bị, không bao giờ gửi lệnh tới máy AIS hay GPS. Có bốn cách nhận dữ liệu: " +
        "UDP (máy hoặc bộ chia gửi tới cổng của máy tính, mặc định lắng nghe cổng 10110 và 2000), TCP " +
        "(ứng dụng kết nối tới máy chủ NMEA trên mạng tàu), gpsd (dịch vụ gpsd, thường ở cổng 2947) và " +
        "cổng nối tiếp (cáp USB hoặc Bluetooth). Cổng nối tiếp được tìm tự động; nếu không đặt tốc độ, " +
        "ứng dụng thử lần lượt 38400, 4800, 9600 và 115200 baud. Nguồn thêm tay trong bảng AIS cần loại, " +
        "địa chỉ và cổng (hoặc đường dẫn thiết bị).",
      "ket noi thiet bi may thu ais gps nmea udp tcp gpsd serial usb bluetooth cong baud connect instrument receiver",
    ],
    en: [
      "Connecting AIS and GPS instruments",
      "The application receives NMEA 0183 from AIS and GPS units over UDP, TCP, gpsd or a serial port (USB, Bluetooth).",
      "The application only listens to the instruments; it never sends anything to an AIS or GPS unit. " +
        "There are four ways in: UDP (the unit or a multiplexer sends to a port of this computer; by default " +
        "the application listens on ports 10110 and 2000), TCP (the application connects to an NMEA server on " +
        "the boat's network), gpsd (a gpsd daemon, usually on port 2947) and serial ports (USB or Bluetooth " +
        "cables). Serial ports are found by themselves; when no rate is set, 38400, 4800, 9600 and 115200 baud " +
        "are tried in turn. A source added by hand in the AIS panel needs its kind, its address and port " +
        "(or its device path).",
      "ket noi thiet bi may thu connect instrument receiver nmea udp tcp gpsd serial usb bluetooth port baud",
    ],
  }],
  ["links-states", "links", {
    vi: [
      "Trạng thái của kết nối",
      "Mỗi kết nối hiện một trạng thái: đang khởi động, đang nghe, đang kết nối, đã kết nối, chờ thử lại, lỗi hoặc đã dừng.",
      "Đang nghe là trạng thái hoạt động của kết nối UDP; đã kết nối là trạng thái hoạt động của TCP, gpsd " +
        "và cổng nối tiếp. Khi mất kết nối hoặc gặp lỗi, kết nối chuyển sang chờ thử lại và tự thử lại sau " +
        "1, 2, 5, 10 rồi 30 giây; số giây còn lại và lỗi cuối cùng được hiện bên cạnh. Bảng còn đếm số câu " +
        "nhận được, câu sai checksum, tin AIS, lần định vị GPS và tốc độ câu mỗi phút. Cổng nối tiếp tự động " +
        "không có dữ liệu NMEA ở tốc độ nào sẽ dừng ở trạng thái lỗi và được đánh dấu là không phải NMEA.",
      "trang thai ket noi dang nghe da ket noi cho thu lai loi da dung link state listening connected retrying error stopped checksum",
    ],
    en: [
      "What the link states mean",
      "Each link shows one state: starting, listening, connecting, connected, retrying, error or stopped.",
      "Listening is the working state of a UDP link; connected is the working state of TCP, gpsd and serial " +
        "links. When a link is lost or fails, it shows retrying and tries again by itself after 1, 2, 5, 10 " +
        "and then 30 seconds; the seconds left and the last error are shown beside it. The panel also counts " +
        "sentences, sentences with a bad checksum, AIS messages, GPS fixes and sentences per minute. An " +
        "automatic serial port that carries no NMEA at any rate ends in the error state and is marked as not NMEA.",
      "trang thai ket noi dang nghe cho thu lai link state listening connected retrying error stopped checksum",
    ],
  }],
  ["links-scan", "links", {
    vi: [
      "Tìm máy chủ NMEA trên mạng tàu",
      "Lệnh quét tìm máy chủ NMEA TCP và gpsd trên mạng cục bộ của tàu.",
      "Việc quét không dò cả mạng: ứng dụng chỉ thử máy này (127.0.0.1), các cổng mạng mặc định (gateway) " +
        "và các máy thêm tay, trên các cổng TCP 10110, 2000, 39150 và 1456, cùng gpsd ở 127.0.0.1 cổng " +
        "2947. Chỉ địa chỉ mạng nội bộ được thử. Máy chủ tìm thấy được thêm thành kết nối tự động. Có thể " +
        "tắt tự động kết nối mạng trong cấu hình kết nối.",
      "quet tim may chu mang cuc bo lan scan discovery gateway tcp gpsd tu dong",
    ],
    en: [
      "Finding NMEA servers on the boat's network",
      "A scan looks for TCP NMEA servers and gpsd on the boat's local network.",
      "The scan does not sweep the network: it tries only this computer (127.0.0.1), the default gateways " +
        "and hosts added by hand, on TCP ports 10110, 2000, 39150 and 1456, plus gpsd on 127.0.0.1 port " +
        "2947. Only private network addresses are tried. Servers that answer become automatic links. " +
        "Automatic network links can be switched off in the links configuration.",
      "quet tim may chu mang lan scan discovery gateway network server automatic",
    ],
  }],
  ["map-live", "map", {
    vi: [
      "Tàu trên bản đồ",
      "Bản đồ hiện tàu mình và các tàu AIS có vị trí trong 30 phút gần nhất.",
      "Trang hỏi chương trình mỗi 2 giây để cập nhật các tàu đang hoạt động (tối đa 2.000 tàu, mới nhất " +
        "trước). Tàu mình được nhận ra theo số MMSI của tàu mình đặt trong bảng AIS, hoặc theo vị trí từ " +
        "GPS. Mỗi tàu có tên (nếu đã nhận), MMSI, loại, vị trí, tốc độ và hướng đi, hướng mũi và trạng " +
        "thái hành trình. Tàu không gửi vị trí trong 30 phút sẽ không còn trên bản đồ nhưng vẫn còn trong lịch sử.",
      "tau tren ban do tau minh mmsi ais vi tri toc do huong di live targets own vessel map",
    ],
    en: [
      "Vessels on the map",
      "The map shows the own vessel and the AIS vessels with a position in the last 30 minutes.",
      "The page asks the program every 2 seconds for the live vessels (at most 2,000, newest first). The " +
        "own vessel is recognised by the own MMSI set in the AIS panel, or by the GPS position. Each vessel " +
        "has its name (once received), MMSI, class, position, speed and course over ground, heading and " +
        "navigational status. A vessel that has sent no position for 30 minutes leaves the map but stays " +
        "in the history.",
      "tau tren ban do tau minh live targets own vessel mmsi map position speed course",
    ],
  }],
  ["map-history", "map", {
    vi: [
      "Lịch sử hành trình của tàu",
      "Ứng dụng lưu vết đi của mỗi tàu trong 180 ngày; có thể xem lại vết của từng tàu trên bản đồ.",
      "Mỗi tàu được lưu tối đa một điểm vết mỗi phút (khi bản tin mới cách điểm trước ít nhất 60 giây). " +
        "Danh sách tàu cho biết số điểm, thời gian đầu và cuối, vị trí và tốc độ gần nhất. Điểm vết cũ " +
        "hơn 180 ngày được xóa khi ứng dụng khởi động. Nút xóa lịch sử xóa toàn bộ tàu và vết đã lưu; " +
        "việc này không hoàn tác được.",
      "lich su hanh trinh vet tau track history 180 ngay xoa lich su vessel list",
    ],
    en: [
      "A vessel's track history",
      "The application keeps each vessel's track for 180 days; a vessel's track can be shown again on the map.",
      "At most one track point a minute is stored per vessel (when a report comes at least 60 seconds after " +
        "the previous point). The vessel list gives the number of points, the first and last times, and the " +
        "latest position and speed. Track points older than 180 days are deleted when the application starts. " +
        "Clearing the history deletes every stored vessel and track; it cannot be undone.",
      "lich su hanh trinh vet tau track history vessel list clear 180 days",
    ],
  }],
  ["spots-save", "spots", {
    vi: [
      "Lưu ngư trường",
      "Sổ ngư trường lưu các điểm đánh bắt của bạn trên máy tính này, kể cả khi không có mạng.",
      "Mỗi ngư trường cần tên (tối đa 80 ký tự) và tọa độ; có thể thêm ghi chú (tối đa 1.000 ký tự), tối " +
        "đa 12 loài cá, độ sâu từ 0 đến 12.000 m và đánh giá từ 1 đến 5 sao. Có thể lưu một điểm chọn " +
        "trên bản đồ, vị trí hiện tại của tàu mình, hoặc nhờ trợ lý AI lưu. Sổ chứa tối đa 2.000 ngư " +
        "trường; khi đầy, hãy xóa bớt trước khi lưu thêm.",
      "luu ngu truong diem danh bat so ghi chu loai ca do sau danh gia save fishing spot book note species depth rating",
    ],
    en: [
      "Saving fishing spots",
      "The spot book keeps your fishing spots on this computer, also without a network.",
      "Each spot needs a name (up to 80 characters) and coordinates; it may have a note (up to 1,000 " +
        "characters), up to 12 species, a depth from 0 to 12,000 m and a rating of 1 to 5 stars. A spot can " +
        "be saved from a point picked on the map, from the own vessel's current position, or by asking the " +
        "AI assistant. The book holds up to 2,000 spots; when it is full, delete some before saving more.",
      "luu ngu truong diem danh bat save fishing spot book note species depth rating",
    ],
  }],
  ["spots-edit", "spots", {
    vi: [
      "Sửa và xóa ngư trường",
      "Có thể đổi tên, tọa độ, ghi chú, loài cá, độ sâu và đánh giá của một ngư trường, hoặc xóa nó.",
      "Khi sửa, chỉ các mục bạn đổi được thay; ghi chú để trống sẽ xóa ghi chú, danh sách loài để trống " +
        "sẽ xóa các loài. Nguồn của ngư trường (nhập tay, từ tàu mình hay do trợ lý AI) không đổi. Danh sách " +
        "xếp ngư trường vừa sửa lên đầu. Xóa ngư trường không hoàn tác được.",
      "sua xoa ngu truong doi ten edit delete fishing spot update",
    ],
    en: [
      "Editing and deleting spots",
      "A spot's name, coordinates, note, species, depth and rating can be changed, or the spot deleted.",
      "An edit replaces only the fields you change; an empty note clears the note and an empty species " +
        "list clears the species. A spot's source (entered by hand, from the own vessel or by the AI " +
        "assistant) never changes. The list puts the most recently changed spots first. Deleting a spot " +
        "cannot be undone.",
      "sua xoa ngu truong edit delete fishing spot update",
    ],
  }],
  ["zones-draw", "zones", {
    vi: [
      "Vẽ và lưu vùng đánh bắt",
      "Vùng đánh bắt là một đa giác bạn vẽ trên bản đồ và lưu vào tài khoản Sondrel.",
      "Cần đăng nhập để dùng vùng đã lưu. Vẽ các đỉnh của vùng trên bản đồ rồi lưu; vùng cần ít nhất 3 " +
        "điểm và tối đa 1.000 điểm, tên tối đa 128 ký tự. Máy chủ có thể từ chối vùng quá lớn, vùng nằm " +
        "ngoài vùng biển của tài khoản, hoặc khi tài khoản đã có số vùng tối đa. Vùng không dùng nữa có " +
        "thể được lưu trữ (bỏ khỏi danh sách).",
      "ve luu vung danh bat da giac tai khoan zone drawing polygon save archive sea area",
    ],
    en: [
      "Drawing and saving fishing zones",
      "A fishing zone is a polygon you draw on the map and save to your Sondrel account.",
      "Saved zones need a signed-in account. Draw the zone's corners on the map and save it; a zone needs " +
        "at least 3 and at most 1,000 points, and its name up to 128 characters. The server may refuse a " +
        "zone that is too large, one outside the account's sea area, or a new zone when the account already " +
        "has the most zones allowed. A zone no longer needed can be archived (taken off the list).",
      "ve luu vung danh bat zone drawing polygon save archive sea area account",
    ],
  }],
  ["zones-assistant", "zones", {
    vi: [
      "Hỏi trợ lý về một vùng",
      "Gắn một vùng vào cuộc trò chuyện để trợ lý tóm tắt điều kiện biển, môi trường sống của cá và lệnh cấm trong vùng.",
      "Khi một vùng được gắn vào câu hỏi (vùng đã lưu hoặc đang vẽ), trợ lý biết hình dạng, diện tích và " +
        "điểm giữa của vùng. Với vùng có hình lõm, điểm giữa được chọn bên trong vùng. Trợ lý đọc dữ liệu " +
        "hải dương, mức phù hợp cho từng loài cá và các lệnh cấm khai thác từ máy chủ dữ liệu; khi thiếu " +
        "dữ liệu, trợ lý sẽ nói phần nào bị thiếu.",
      "hoi tro ly vung dieu kien bien moi truong song lenh cam zone conditions habitat closures ask assistant",
    ],
    en: [
      "Asking the assistant about a zone",
      "Attach a zone to the chat and the assistant summarises sea conditions, fish habitat and closures inside it.",
      "When a zone is attached to a question (a saved zone or one being drawn), the assistant knows its " +
        "shape, area and centre. For a concave zone the centre is chosen inside the zone. The assistant reads " +
        "ocean data, per-species habitat suitability and fishing closures from the data server; where data " +
        "is missing, it says which part is missing.",
      "hoi tro ly vung zone conditions habitat closures ask assistant",
    ],
  }],
  ["assistant-ask", "assistant", {
    vi: [
      "Hỏi trợ lý AI",
      "Trợ lý AI trả lời trong khung trò chuyện, dùng vị trí tàu, tàu xung quanh, sổ ngư trường, vùng đã lưu và dữ liệu biển.",
      "Cần đăng nhập tài khoản Sondrel; mỗi câu trả lời có thể tính phí theo gói của tài khoản. Câu trả " +
        "lời hiện dần khi đang nhận. Trợ lý có thể đọc vị trí tàu mình và các tàu AIS gần đó, liệt kê, lưu, " +
        "sửa hoặc xóa ngư trường trong sổ, xem điều kiện biển và mức phù hợp cho loài cá tại một điểm, " +
        "xem lệnh cấm khai thác, vẽ biểu đồ và bản đồ nhỏ, di chuyển bản đồ chính và đề xuất lớp bản đồ. " +
        "Các cuộc trò chuyện được lưu trên máy tính này.",
      "hoi tro ly ai tro chuyen chat assistant ask question sign in fish credits",
    ],
    en: [
      "Asking the AI assistant",
      "The AI assistant answers in the chat panel, using the own vessel's position, nearby vessels, the spot book, saved zones and ocean data.",
      "A signed-in Sondrel account is needed; answers may be charged according to the account's plan. The " +
        "answer appears as it arrives. The assistant can read the own vessel's position and the AIS vessels " +
        "nearby, list, save, change or delete spots in the book, read sea conditions and species suitability " +
        "at a point, read fishing closures, draw charts and small maps, move the main map and propose map " +
        "layers. Conversations are kept on this computer.",
      "hoi tro ly ai tro chuyen chat assistant ask question sign in credits",
    ],
  }],
  ["assistant-limits", "assistant", {
    vi: [
      "Giới hạn của trợ lý",
      "Trợ lý chỉ biết những gì ứng dụng và máy chủ dữ liệu cung cấp; không dùng nó thay cho hải đồ hay thiết bị hàng hải.",
      "Trợ lý không điều khiển thiết bị trên tàu và không gửi gì tới máy AIS hay GPS. Dữ liệu biển và " +
        "dự báo có thể thiếu hoặc chưa chính xác; trợ lý sẽ nói khi không có dữ liệu. Mỗi câu hỏi được trả " +
        "lời trong tối đa tám lượt hỏi mô hình; câu trả lời rất dài có thể bị cắt. Có thể dừng câu trả lời " +
        "đang chạy; phần đã nhận vẫn được giữ. Khi mất mạng, trợ lý và dữ liệu trực tuyến không dùng được, " +
        "nhưng AIS, lịch sử và sổ ngư trường vẫn hoạt động.",
      "gioi han tro ly dung huy mat mang khong chinh xac limits cancel stop offline navigation",
    ],
    en: [
      "The assistant's limits",
      "The assistant knows only what the application and the data server give it; do not use it in place of charts or navigation instruments.",
      "The assistant controls no equipment on board and sends nothing to the AIS or GPS units. Ocean data " +
        "and forecasts may be missing or inexact; the assistant says when it has no data. One question is " +
        "answered in at most eight model requests; a very long answer may be cut off. A running answer can " +
        "be stopped; what has arrived is kept. Without a network the assistant and the online data are not " +
        "available, while AIS, the history and the spot book keep working.",
      "gioi han tro ly limits cancel stop offline navigation inexact",
    ],
  }],
];

export function languageOf(code) {
  return typeof code === "string" && code.trim().toLowerCase().startsWith("vi") ? "vi" : "en";
}

// The articles in one of the two languages, in the guide's order.
export function articlesFor(code) {
  const language = languageOf(code);
  return ARTICLES.map(([id, group, texts]) => {
    const [title, summary, body, search] = texts[language];
    return { id, group: GROUPS[language][group], title, summary, body, search };
  });
}

// Hands the guide to the program through `invoke` (the page's bridge
// call); the promise resolves with the number of articles stored, or
// rejects with the program's error text.
export function sendUserGuide(invoke, code) {
  const language = languageOf(code);
  return invoke("assistant_set_guide", { language, articles: articlesFor(language) });
}

// Sends the guide now, in the page's language, and again whenever the
// language changes (the program keeps only the latest). A refusal (an
// older program without the command, say) goes to `onError` and never
// stops the page.
export function followUserGuide(invoke, getLanguage, onLanguageChange, onError = () => {}) {
  const send = (code) => sendUserGuide(invoke, code).catch(onError);
  onLanguageChange(send);
  return send(getLanguage());
}

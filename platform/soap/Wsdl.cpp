#include "soap/Wsdl.h"

#include "soap/Envelope.h"

namespace soap {

namespace {

std::string TypeName(Kind kind, const RecordType& (*recordType)()) {
  switch (kind) {
    case Kind::Bool:
      return "xs:boolean";
    case Kind::Char16:
      return "xs:unsignedShort";
    case Kind::Int16:
      return "xs:short";
    case Kind::Int32:
      return "xs:int";
    case Kind::Int64:
      return "xs:long";
    case Kind::Float:
      return "xs:float";
    case Kind::Double:
      return "xs:double";
    case Kind::DateTime:
      return "xs:dateTime";
    case Kind::Decimal:
      return "xs:decimal";
    case Kind::Guid:
      return "tns:guid";
    case Kind::Text:
      return "xs:string";
    case Kind::Bytes:
      return "xs:base64Binary";
    case Kind::GuidArray:
      return "tns:ArrayOfguid";
    case Kind::DoubleArray:
      return "tns:ArrayOfdouble";
    case Kind::Record:
      return "tns:" + std::string(recordType().name);
    case Kind::RecordArray:
      return "tns:ArrayOf" + std::string(recordType().name);
  }
  return {};
}

bool IsReference(Kind kind) {
  return kind >= Kind::Text;
}

// One optional element; references may also be nil (absent).
void Element(std::string& out, std::string_view indent, std::string_view name, Kind kind,
             const RecordType& (*recordType)()) {
  out += indent;
  out += "<xs:element name=\"";
  out += name;
  out += "\" type=\"";
  out += TypeName(kind, recordType);
  out += "\" minOccurs=\"0\"";
  if (IsReference(kind)) out += " nillable=\"true\"";
  out += "/>\n";
}

void ArrayType(std::string& out, std::string_view name, std::string_view item,
               std::string_view itemType, bool nillable) {
  out += "      <xs:complexType name=\"";
  out += name;
  out += "\">\n        <xs:sequence>\n          <xs:element name=\"";
  out += item;
  out += "\" type=\"";
  out += itemType;
  out += "\" minOccurs=\"0\" maxOccurs=\"unbounded\"";
  if (nillable) out += " nillable=\"true\"";
  out += "/>\n        </xs:sequence>\n      </xs:complexType>\n";
}

void Wrapper(std::string& out, std::string_view name, auto&& members) {
  out += "      <xs:element name=\"";
  out += name;
  out += "\">\n        <xs:complexType>\n          <xs:sequence>\n";
  members();
  out += "          </xs:sequence>\n        </xs:complexType>\n      </xs:element>\n";
}

}  // namespace

std::string WriteWsdl(const ContractDescription& contract, std::string_view serviceName,
                      std::string_view address) {
  const std::string ns(contract.ns);
  const std::string port(contract.name);
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<!-- Written by account-wsdl from the service tables; do not edit by hand. -->\n";
  out += "<wsdl:definitions name=\"" + std::string(serviceName) + "\" targetNamespace=\"" + ns +
         "\"\n";
  out += "    xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\"\n";
  out += "    xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\"\n";
  out += "    xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"\n";
  out += "    xmlns:tns=\"" + ns + "\">\n";
  out += "  <wsdl:types>\n";
  out += "    <xs:schema targetNamespace=\"" + ns + "\" elementFormDefault=\"qualified\"\n";
  out += "        xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"" + ns + "\">\n";
  out +=
      "      <xs:simpleType name=\"guid\">\n        <xs:restriction base=\"xs:string\">\n"
      "          <xs:pattern "
      "value=\"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\"/>\n"
      "        </xs:restriction>\n      </xs:simpleType>\n";
  ArrayType(out, "ArrayOfguid", "guid", "tns:guid", false);
  ArrayType(out, "ArrayOfdouble", "double", "xs:double", false);
  for (auto recordType : contract.recordTypes) {
    const RecordType& type = recordType();
    out +=
        "      <xs:complexType name=\"" + std::string(type.name) + "\">\n        <xs:sequence>\n";
    for (const auto& member : type.members)
      Element(out, "          ", member.name, member.kind, member.recordType);
    out += "        </xs:sequence>\n      </xs:complexType>\n";
    ArrayType(out, "ArrayOf" + std::string(type.name), type.name, "tns:" + std::string(type.name),
              true);
  }
  for (const auto& op : contract.operations) {
    Wrapper(out, op.name, [&] {
      for (const auto& param : op.params)
        Element(out, "            ", param.name, param.kind, nullptr);
    });
    Wrapper(out, std::string(op.name) + "Response", [&] {
      Element(out, "            ", std::string(op.name) + "Result", op.result.kind,
              op.result.recordType);
    });
  }
  out += "    </xs:schema>\n  </wsdl:types>\n";
  for (const auto& op : contract.operations) {
    const std::string name(op.name);
    out += "  <wsdl:message name=\"" + port + "_" + name + "_InputMessage\">\n";
    out += "    <wsdl:part name=\"parameters\" element=\"tns:" + name + "\"/>\n  </wsdl:message>\n";
    out += "  <wsdl:message name=\"" + port + "_" + name + "_OutputMessage\">\n";
    out += "    <wsdl:part name=\"parameters\" element=\"tns:" + name +
           "Response\"/>\n  </wsdl:message>\n";
  }
  out += "  <wsdl:portType name=\"" + port + "\">\n";
  for (const auto& op : contract.operations) {
    const std::string name(op.name);
    out += "    <wsdl:operation name=\"" + name + "\">\n";
    out += "      <wsdl:input message=\"tns:" + port + "_" + name + "_InputMessage\"/>\n";
    out += "      <wsdl:output message=\"tns:" + port + "_" + name + "_OutputMessage\"/>\n";
    out += "    </wsdl:operation>\n";
  }
  out += "  </wsdl:portType>\n";
  out += "  <wsdl:binding name=\"BasicHttpBinding_" + port + "\" type=\"tns:" + port + "\">\n";
  out += "    <soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n";
  for (const auto& op : contract.operations) {
    out += "    <wsdl:operation name=\"" + std::string(op.name) + "\">\n";
    out +=
        "      <soap:operation soapAction=\"" + contract.Action(op) + "\" style=\"document\"/>\n";
    out += "      <wsdl:input>\n        <soap:body use=\"literal\"/>\n      </wsdl:input>\n";
    out += "      <wsdl:output>\n        <soap:body use=\"literal\"/>\n      </wsdl:output>\n";
    out += "    </wsdl:operation>\n";
  }
  out += "  </wsdl:binding>\n";
  out += "  <wsdl:service name=\"" + std::string(serviceName) + "\">\n";
  out += "    <wsdl:port name=\"BasicHttpBinding_" + port + "\" binding=\"tns:BasicHttpBinding_" +
         port + "\">\n";
  out += "      <soap:address location=\"" + std::string(address) + "\"/>\n";
  out += "    </wsdl:port>\n  </wsdl:service>\n</wsdl:definitions>\n";
  return out;
}

}  // namespace soap

#include "YMPClassroom.h"

#include <boost/make_shared.hpp>

#include "YMPManagementServiceImpl.h"

YMPStudentImpl::YMPStudentImpl(const boost::weak_ptr<YMPManagementServiceImpl>& service, const std::string& name,
                               const std::string& id)
    : m_service(service), m_name(name), m_id(id)
{
}

bool YMPStudentImpl::SelectWithID(const std::string& id)
{
    return id == m_id && Select();
}

bool YMPStudentImpl::Select()
{
    boost::shared_ptr<YMPManagementServiceImpl> service = m_service.lock();
    return service && service->SendStudentID(*this);
}

YMPClassroomImpl::YMPClassroomImpl(const boost::weak_ptr<YMPManagementServiceImpl>& service, const std::string& name,
                                   uint32_t classValue, bool classFlag)
    : m_service(service), m_name(name), m_nClassValue(classValue), m_bClassFlag(classFlag)
{
}

bool YMPClassroomImpl::AddStudent(const std::string& name, const std::string& id)
{
    m_students.push_back(boost::make_shared<YMPStudentImpl>(m_service, name, id));
    return true;
}
